// A write keeps to the store it locked, whatever another process does to
// the store's files and folder at each moment of the run: a link put in
// place of the bitmap's file, the folder renamed and made again, the file
// deleted. The other process's move is made exactly at a named moment of
// the write, through the write's test hook, never after a sleep. Standard
// output that is a file of the store is refused as a path is.
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_tool.h"
#include "store/bitmap_data.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

constexpr char kBitmapFile[] = "zeb_5_2_2_1_0_0_0.gray";

// What a run answered: "" when it ran, else its refusal or the library's
// report as the tool tells it.
std::string answerOf(const std::vector<std::string>& arguments) {
  try {
    runTool(arguments);
  } catch (const std::exception& failed) {
    return failed.what();
  }
  return "";
}

class StoreWallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(store_);
    ASSERT_EQ(
        answerOf({"-q", "--store", store_.string(), "new", "1", "gray", "2x2"}),
        "");
    ASSERT_TRUE(zeb_test::writeWholeFile(store_ / kBitmapFile, "OLD!"));
    ASSERT_TRUE(zeb_test::writeWholeFile(input_, "NEW!"));
    ASSERT_TRUE(zeb_test::writeWholeFile(victim_, "victim's"));
  }
  void TearDown() override { setWriteHookForTests(nullptr); }

  // Runs `zeb write 1` with `move` made once, at `when`.
  std::string writeWith(WriteMoment when, const std::function<void()>& move) {
    bool made = false;
    setWriteHookForTests([&](WriteMoment moment) {
      if (moment == when && !made) {
        made = true;
        move();
      }
    });
    const std::string answer = answerOf(
        {"-q", "--store", store_.string(), "write", "1", input_.string()});
    setWriteHookForTests(nullptr);
    EXPECT_TRUE(made) << "the moment never came";
    return answer;
  }

  zeb_test::ScratchDirectory scratch_{"zeb-tool-walls"};
  const fs::path store_ = scratch_.path() / "store";
  const fs::path input_ = scratch_.path() / "in.bin";
  const fs::path victim_ = scratch_.path() / "victim";
};

const char* momentName(WriteMoment moment) {
  switch (moment) {
    case WriteMoment::kOpening:
      return "opening";
    case WriteMoment::kOpened:
      return "opened";
    case WriteMoment::kEmptied:
      return "emptied";
    case WriteMoment::kWritten:
      return "written";
  }
  return "?";
}

const WriteMoment kEveryMoment[] = {WriteMoment::kOpening, WriteMoment::kOpened,
                                    WriteMoment::kEmptied,
                                    WriteMoment::kWritten};

std::string replaced(const char* when) {
  return std::string("the file of bitmap 1, ") + kBitmapFile +
         ", was deleted or replaced by another program " + when;
}

// The refusal of a write whose file another process took away at `when`:
// before the open, the library's report; after it, the tool's, ending in
// `afterEmptying` once the file was emptied.
void expectRefusal(WriteMoment when, const std::string& answer,
                   const std::string& afterEmptying) {
  if (when == WriteMoment::kOpening) {
    EXPECT_EQ(answer.rfind("the library reported", 0), 0u) << answer;
  } else if (when == WriteMoment::kOpened) {
    EXPECT_EQ(answer,
              replaced("while it was being opened") + "; nothing was written");
  } else {
    EXPECT_EQ(answer, replaced("while it was written") + "; " + afterEmptying);
  }
}

// The file deleted at each moment: never "wrote", never "cannot empty".
// Windows refuses to delete a file the stream holds open, so there the
// deletion is tried only before the stream opens it.
TEST_F(StoreWallsTest, AFileDeletedDuringTheWriteIsRefusedWithTheReason) {
  for (const WriteMoment when : kEveryMoment) {
    SCOPED_TRACE(momentName(when));
    const fs::path file = store_ / kBitmapFile;
    ASSERT_TRUE(zeb_test::writeWholeFile(file, "OLD!"));
#if defined(_WIN32)
    if (when != WriteMoment::kOpening) continue;
#endif
    const std::string answer = writeWith(when, [&] { fs::remove(file); });
    EXPECT_EQ(answer.find("cannot empty"), std::string::npos) << answer;
    expectRefusal(when, answer, "bitmap 1 is no longer in the store");
    EXPECT_FALSE(fs::exists(file));
  }
}

#if !defined(_WIN32)

// Links need a privilege on Windows (Wine makes none), and a folder that a
// file manager holds cannot be renamed there: these moves are Linux ones.
TEST_F(StoreWallsTest, ALinkInPlaceOfTheFileIsNeverWrittenThrough) {
  for (const WriteMoment when : kEveryMoment) {
    SCOPED_TRACE(momentName(when));
    const fs::path file = store_ / kBitmapFile;
    fs::remove(file);
    ASSERT_TRUE(zeb_test::writeWholeFile(file, "OLD!"));
    const std::string answer = writeWith(when, [&] {
      fs::remove(file);
      fs::create_symlink(victim_, file);
    });
    expectRefusal(when, answer, "the file there now is not what was written");
    EXPECT_EQ(zeb_test::readWholeFile(victim_), "victim's");
    EXPECT_TRUE(fs::is_symlink(file));
  }
}

// The folder renamed and another made in its place, with a file of the
// bitmap's name: the write goes on in the folder it locked, under its new
// name, and the new folder is never touched.
TEST_F(StoreWallsTest, AWriteStaysInTheFolderItLockedWhenItIsRenamed) {
  const fs::path moved = scratch_.path() / "moved";
  for (const WriteMoment when : kEveryMoment) {
    SCOPED_TRACE(momentName(when));
    const std::string answer = writeWith(when, [&] {
      fs::rename(store_, moved);
      fs::create_directory(store_);
      zeb_test::writeWholeFile(store_ / kBitmapFile, "made");
    });
    EXPECT_EQ(answer, "");
    EXPECT_EQ(zeb_test::readWholeFile(moved / kBitmapFile), "NEW!");
    EXPECT_EQ(zeb_test::readWholeFile(store_ / kBitmapFile), "made");
    fs::remove_all(store_);
    fs::rename(moved, store_);
    ASSERT_TRUE(zeb_test::writeWholeFile(store_ / kBitmapFile, "OLD!"));
  }
}

// The file closed behind the stream's back after the last piece: the close
// fails, and the write must say so rather than "wrote".
TEST_F(StoreWallsTest, AFailedCloseIsTheWritesAnswer) {
  const std::string answer = writeWith(WriteMoment::kWritten, [&] {
    const fs::path file = fs::canonical(store_ / kBitmapFile);
    for (const fs::directory_entry& entry :
         fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(entry.path(), error) == file) {
        ::close(std::stoi(entry.path().filename().string()));
      }
    }
  });
  EXPECT_EQ(answer.rfind("the library reported", 0), 0u) << answer;
  EXPECT_NE(answer.find("closing bitmap 1"), std::string::npos) << answer;
}

// A second name given to the file once the stream has it: emptied, the
// file would be emptied under that name too.
TEST_F(StoreWallsTest, AFileGivenASecondNameDuringTheWriteIsNotEmptied) {
  const fs::path second = scratch_.path() / "second-name";
  const std::string answer = writeWith(WriteMoment::kOpened, [&] {
    fs::create_hard_link(store_ / kBitmapFile, second);
  });
  EXPECT_EQ(answer, std::string("the file of bitmap 1, ") + kBitmapFile +
                        ", was given a second name (hard link) by another "
                        "program while it was being opened, and a write would "
                        "change it under each; nothing was written");
  EXPECT_EQ(zeb_test::readWholeFile(second), "OLD!");
}

#endif

// The folder renamed and another put in its place between the lock and the
// listing: the run would work unlocked in the new one, so it does nothing.
// (On Windows too: the folder is not held yet.)
TEST_F(StoreWallsTest, AStoreReplacedWhileItIsOpenedIsRefused) {
  const fs::path moved = scratch_.path() / "moved";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"ls"}, {"write", "1", input_.string()}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> arguments = {"-q", "--store", store_.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    setStoreOpeningHookForTests([&] {
      fs::rename(store_, moved);
      fs::create_directory(store_);
      zeb_test::writeWholeFile(store_ / kBitmapFile, "made");
    });
    const std::string answer = answerOf(arguments);
    setStoreOpeningHookForTests(nullptr);
    EXPECT_EQ(answer, "the store '" + store_.string() +
                          "' was moved or replaced while it was being opened; "
                          "nothing was done");
    EXPECT_EQ(zeb_test::readWholeFile(store_ / kBitmapFile), "made");
    EXPECT_EQ(zeb_test::readWholeFile(moved / kBitmapFile), "OLD!");
    fs::remove_all(store_);
    fs::rename(moved, store_);
  }
}

// A bitmap larger than the library's streams can write (only a file made
// by hand has one: zeb new refuses it) is refused for that reason,
// whatever the input.
TEST_F(StoreWallsTest, ABitmapTooLargeForAStreamIsRefusedForThatReason) {
  ASSERT_TRUE(
      zeb_test::writeWholeFile(store_ / "zeb_5_65536_65536_2_0_0_0.gray", ""));
#if defined(_WIN32)
  const std::string nothing = "NUL";
#else
  const std::string nothing = "/dev/null";
#endif
  EXPECT_EQ(answerOf({"-q", "--store", store_.string(), "write", "2", nothing}),
            "bitmap 2 (3 gray, 65536x65536, 1 byte a pixel) takes 4294967296 "
            "bytes of pixel data, more than the library's streams can write "
            "(2147483647 bytes at most); nothing was done");
}

// Standard output as the command's output: a file of the store, or a
// second name of one, is refused before anything is written, as the path
// would be.
class StandardOutputTest : public StoreWallsTest {
 protected:
  // Runs `arguments` with standard output going to `path`, opened to
  // append or to read and write.
  std::string answerWithOutputTo(const fs::path& path, bool append,
                                 const std::vector<std::string>& arguments) {
    std::fflush(stdout);
#if defined(_WIN32)
    const int kept = _dup(1);
    const int fd =
        _open(path.string().c_str(),
              (append ? _O_APPEND | _O_WRONLY : _O_RDWR) | _O_BINARY);
    _dup2(fd, 1);
    _close(fd);
#else
    const int kept = ::dup(1);
    const int fd = ::open(path.c_str(), append ? O_WRONLY | O_APPEND : O_RDWR);
    ::dup2(fd, 1);
    ::close(fd);
#endif
    const std::string answer = answerOf(arguments);
    std::fflush(stdout);
#if defined(_WIN32)
    _dup2(kept, 1);
    _close(kept);
#else
    ::dup2(kept, 1);
    ::close(kept);
#endif
    return answer;
  }
};

TEST_F(StandardOutputTest, AFileOfTheStoreIsRefusedAsStandardOutput) {
  ASSERT_EQ(
      answerOf({"-q", "--store", store_.string(), "new", "2", "gray", "2x2"}),
      "");
  const fs::path second = store_ / "zeb_5_2_2_2_0_0_0.gray";
  ASSERT_TRUE(zeb_test::writeWholeFile(second, "two2"));
  const fs::path outside = scratch_.path() / "out.bin";
  ASSERT_TRUE(zeb_test::writeWholeFile(outside, ""));
  const std::string refusal = "standard output is a file of the store '" +
                              store_.string() +
                              "', which holds bitmap files only; write it "
                              "elsewhere";
  const struct {
    const char* what;
    fs::path output;
    bool append;
    std::vector<std::string> command;
  } cases[] = {
      {"another bitmap's file", store_ / kBitmapFile, false, {"read", "2"}},
      {"its own file, appended", store_ / kBitmapFile, true, {"read", "1"}},
      {"another bitmap's file, as '-'", second, false, {"read", "1", "-"}},
      {"an export to '-'", second, true, {"export", "1", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"-q", "--store", store_.string()};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    EXPECT_EQ(answerWithOutputTo(c.output, c.append, arguments), refusal);
    EXPECT_EQ(zeb_test::readWholeFile(store_ / kBitmapFile), "OLD!");
    EXPECT_EQ(zeb_test::readWholeFile(second), "two2");
  }
  // A file outside the store takes the data.
  EXPECT_EQ(answerWithOutputTo(outside, true,
                               {"-q", "--store", store_.string(), "read", "2"}),
            "");
  EXPECT_EQ(zeb_test::readWholeFile(outside), "two2");
#if !defined(_WIN32)
  // A second name of a bitmap's file, outside the store (Wine makes no
  // hard links a test can rely on).
  const fs::path linked = scratch_.path() / "second-name";
  fs::create_hard_link(store_ / kBitmapFile, linked);
  EXPECT_EQ(answerWithOutputTo(linked, true,
                               {"-q", "--store", store_.string(), "read", "2"}),
            refusal);
  EXPECT_EQ(zeb_test::readWholeFile(store_ / kBitmapFile), "OLD!");
#endif
}

}  // namespace
}  // namespace zeb_tool
