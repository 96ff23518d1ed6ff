// zeb write and zeb import never take their input from the store: under
// every spelling of a store file's path, through a second hard link and
// from a standard input redirected from it, the command is refused with
// the store unchanged, while the same bytes from outside are written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

// The name's 4x4 gray bitmap takes 16 bytes, one per pixel, which is the length of kPixels. Inputs
// of 16 bytes therefore can't be refused for their size.
constexpr char kBitmapFile[] = "zeb_5_4_4_1_0_0_0.gray";
constexpr char kPixels[] = "ABCDEFGHIJKLMNOP";

// Runs `body` with standard input reading `path`, and gives standard input
// back after.
void withStandardInputFrom(const fs::path& path,
                           const std::function<void()>& body) {
  std::fflush(stdin);
  // freopen closes the descriptor behind stdin, so a duplicate has to be taken first or the
  // original input could not be restored.
  const int saved = dup(fileno(stdin));
  // A failed ASSERT returns from this helper only, without running the body; the calling test goes
  // on. Callers must therefore be able to tell from their own variables that the body ran.
  ASSERT_GE(saved, 0);
  ASSERT_NE(std::freopen(path.string().c_str(), "rb", stdin), nullptr);
  body();
  // The saved input is put back on whichever descriptor stdin uses now, after which the duplicate
  // is no longer needed.
  dup2(saved, fileno(stdin));
  close(saved);
  // The body may have read to the end of the file; a leftover end-of-file mark would make later
  // reads of stdin fail.
  std::clearerr(stdin);
}

// Each test starts with a store holding bitmap 1 filled with kPixels, and with the same bytes in a
// file beside the store. An unchanged bitmap file is thus recognised by comparing it with kPixels.
class StoreInputTest : public ::testing::Test {
 protected:
  StoreInputTest() : scratch_("zeb-tool-store-input") {}

  void SetUp() override {
    fs::create_directory(store());
    ASSERT_EQ(
        runTool({"-q", "--store", store().string(), "new", "1", "gray", "4x4"}),
        kExitOk);
    ASSERT_TRUE(zeb_test::writeWholeFile(outside(), kPixels));
    ASSERT_EQ(runTool({"-q", "--store", store().string(), "write", "1",
                       outside().string()}),
              kExitOk);
  }

  fs::path scratchPath() const { return scratch_.path(); }
  fs::path store() const { return scratch_.path() / "store"; }
  fs::path outside() const { return scratch_.path() / "pixels.bin"; }
  fs::path bitmapFile() const { return store() / kBitmapFile; }
  // The name goes in as given: callers add the quotes around a path themselves, while "standard
  // input" stands without them.
  std::string refusalFor(const std::string& name) const {
    return name + " is a file of the store '" + store().string() +
           "', which a bitmap's data never comes from; copy it out of the "
           "store first "
           "(zeb read)";
  }

 private:
  zeb_test::ScratchDirectory scratch_;
};

TEST_F(StoreInputTest, AStoreFileUnderAnySpellingIsRefused) {
  const std::string s = store().string();
  // The folder must exist, since on POSIX a path through "sub/.." resolves only if "sub" is there.
  fs::create_directory(scratchPath() / "sub");
  // This file isn't a bitmap, but its 16 bytes would fit one. Its refusal shows that the rule
  // covers other files of the store as well.
  ASSERT_TRUE(
      zeb_test::writeWholeFile(store() / "notes.txt", "sixteen bytes!!!"));
  const std::string sep(1, fs::path::preferred_separator);
  const std::vector<std::string> spellings = {
      (store() / kBitmapFile).string(),
      s + sep + "." + sep + kBitmapFile,
      (scratchPath() / "sub" / ".." / "store" / kBitmapFile).string(),
      s + sep + sep + kBitmapFile,
      (store() / "notes.txt").string(),
  };
  for (const std::string& spelling : spellings) {
    for (const char* command : {"write", "import"}) {
      SCOPED_TRACE(std::string(command) + " " + spelling);
      // The message repeats the path as it was typed, not a normalised form, so the expected text
      // is built from the spelling itself.
      EXPECT_EQ(refusalOf({"--store", s, command, "1", spelling}),
                refusalFor("'" + spelling + "'"));
      EXPECT_EQ(zeb_test::readWholeFile(bitmapFile()), kPixels);
    }
  }
}

TEST_F(StoreInputTest, ASecondNameOfABitmapFileIsRefused) {
  const fs::path hardLink = scratchPath() / "hard.bin";
  std::error_code error;
  fs::create_hard_link(bitmapFile(), hardLink, error);
  if (error) {
    GTEST_SKIP() << "no hard links here: " << error.message();
  }
  // The hard link lies outside the store and its path never mentions it, so comparing paths could
  // not detect it; the file's identity has to be compared.
  std::vector<fs::path> names = {hardLink};
#if !defined(_WIN32)
  // Wine makes no symbolic links that a Windows program sees as such.
  const fs::path symbolicLink = scratchPath() / "link.bin";
  fs::create_symlink(bitmapFile(), symbolicLink);
  names.push_back(symbolicLink);
#endif
  for (const fs::path& name : names) {
    SCOPED_TRACE(name.string());
    EXPECT_EQ(
        refusalOf({"--store", store().string(), "write", "1", name.string()}),
        refusalFor("'" + name.string() + "'"));
    EXPECT_EQ(zeb_test::readWholeFile(bitmapFile()), kPixels);
  }
}

TEST_F(StoreInputTest, AStandardInputFromTheStoreIsRefused) {
  for (const char* command : {"write", "import"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> arguments = {"--store", store().string(), command,
                                          "1"};
    // Here write reads standard input when no file is named, while import is given "-" for it.
    if (std::string(command) == "import") {
      arguments.push_back("-");
    }
    std::string refusal;
    withStandardInputFrom(bitmapFile(),
                          [&] { refusal = refusalOf(arguments); });
    EXPECT_EQ(refusal, refusalFor("standard input"));
    EXPECT_EQ(zeb_test::readWholeFile(bitmapFile()), kPixels);
  }
}

TEST_F(StoreInputTest, TheSameBytesFromOutsideAreWritten) {
  // These bytes differ from those SetUp stored, so finding them in the bitmap proves that this
  // write took place.
  ASSERT_TRUE(zeb_test::writeWholeFile(outside(), "abcdefghijklmnop"));
  // If redirecting stdin fails, the body is skipped and this text stays, so the comparison with ""
  // below fails instead of passing by accident.
  std::string refusal = "not run";
  withStandardInputFrom(outside(), [&] {
    refusal = refusalOf({"-q", "--store", store().string(), "write", "1"});
  });
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(zeb_test::readWholeFile(bitmapFile()), "abcdefghijklmnop");
}

}  // namespace
}  // namespace zeb_tool
