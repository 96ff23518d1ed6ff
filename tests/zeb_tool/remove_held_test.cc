// zeb rm of a bitmap that a stream holds open, on both builds: the file
// manager refuses to delete the file, and the tool says why. The holding
// stream is the library's own, from a second storage over the same store,
// as another host would hold it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "cli/cli.h"
#include "command_list.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "support/scratch_directory.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

int runTool(const std::vector<std::string>& arguments) {
  std::string command;
  const Invocation invocation = parseCommandLine(commands(), arguments, command);
  return findCommand(commands(), command)->run(invocation);
}

// A stream open on the bitmap's file, from a second storage over the store
// (the stream outlives its storage).
std::shared_ptr<kest::tarnix::zeb::IBitmapStream> holdWithAStream(
    const std::shared_ptr<zeb_host::DirectoryFileManager>& files, const std::string& name,
    int bitmapId) {
  const std::shared_ptr<kest::tarnix::zeb::IBitmapStorage> storage =
      kest::tarnix::zeb::IBitmapStorage::GetStorage(files);
  storage->bitmapRecovered(name, files->findFile(name));
  return storage->openBitmap(bitmapId, true, false);
}

TEST(RemoveHeldTest, ABitmapAStreamHoldsIsNotRemoved) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-rm-held");
  const std::string store = (scratch.path() / "store").string();
  fs::create_directory(store);
  ASSERT_EQ(runTool({"--store", store, "new", "17", "gray", "2x2"}), kExitOk);
  const std::string name = "zeb_5_2_2_17_0_0_0.gray";
  ASSERT_TRUE(fs::exists(fs::path(store) / name));

  const std::shared_ptr<zeb_host::DirectoryFileManager> files =
      zeb_host::DirectoryFileManager::open(store);
  ASSERT_NE(files, nullptr);
  const std::shared_ptr<kest::tarnix::zeb::IBitmapStream> reader =
      holdWithAStream(files, name, 17);

  std::string refusal;
  try {
    runTool({"--store", store, "rm", "17"});
  } catch (const CommandFailed& failed) {
    refusal = failed.what();
  }
  reader->close();
  EXPECT_EQ(refusal, "the file manager did not delete " + name +
                         ": cannot delete '" + files->directory() +
                         std::string(1, fs::path::preferred_separator) + name +
                         "': Sharing violation (32)");
  EXPECT_TRUE(fs::exists(fs::path(store) / name));

  EXPECT_EQ(runTool({"--store", store, "rm", "17"}), kExitOk)
      << "once the stream is closed";
  EXPECT_FALSE(fs::exists(fs::path(store) / name));
}

// Of several bitmaps, the held one stays and the others go: the run fails,
// and says on standard error which it removed all the same.
TEST(RemoveHeldTest, ARemovalThatFailsPartWayNamesWhatItRemoved) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-rm-part");
  const std::string store = (scratch.path() / "store").string();
  fs::create_directory(store);
  for (const char* id : {"16", "17", "18"}) {
    ASSERT_EQ(runTool({"--store", store, "new", id, "gray", "2x2"}), kExitOk);
  }
  const std::string held = "zeb_5_2_2_17_0_0_0.gray";
  const std::shared_ptr<zeb_host::DirectoryFileManager> files =
      zeb_host::DirectoryFileManager::open(store);
  ASSERT_NE(files, nullptr);
  const std::shared_ptr<kest::tarnix::zeb::IBitmapStream> reader =
      holdWithAStream(files, held, 17);

  std::string refusal;
  ::testing::internal::CaptureStderr();
  try {
    runTool({"--store", store, "rm", "16", "17", "18"});
  } catch (const CommandFailed& failed) {
    refusal = failed.what();
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  reader->close();
  EXPECT_EQ(said, "zeb rm: the store changed all the same: removed bitmaps 16, 18\n");
  EXPECT_EQ(refusal.rfind("the file manager did not delete " + held + ": cannot delete '", 0),
            0u)
      << refusal;
  EXPECT_FALSE(fs::exists(fs::path(store) / "zeb_5_2_2_16_0_0_0.gray"));
  EXPECT_TRUE(fs::exists(fs::path(store) / held));
  EXPECT_FALSE(fs::exists(fs::path(store) / "zeb_5_2_2_18_0_0_0.gray"));
}

}  // namespace
}  // namespace zeb_tool
