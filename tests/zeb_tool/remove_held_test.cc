// zeb rm and zeb write of a bitmap that a stream holds open, on both
// builds: the file manager refuses to delete the file, the write is refused
// before the file is emptied, and the tool says why. The holding stream is
// the library's own, from a second storage over the same store, as another
// host would hold it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "run_tool.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

// A stream open on the bitmap's file, from a second storage over the store
// (the stream outlives its storage).
std::shared_ptr<kest::tarnix::zeb::IBitmapStream> holdWithAStream(
    const std::shared_ptr<zeb_host::DirectoryFileManager>& files,
    const std::string& name, int bitmapId) {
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
  EXPECT_EQ(said,
            "zeb rm: the store changed all the same: removed bitmaps 16, 18\n");
  EXPECT_EQ(
      refusal.rfind(
          "the file manager did not delete " + held + ": cannot delete '", 0),
      0u)
      << refusal;
  EXPECT_FALSE(fs::exists(fs::path(store) / "zeb_5_2_2_16_0_0_0.gray"));
  EXPECT_TRUE(fs::exists(fs::path(store) / held));
  EXPECT_FALSE(fs::exists(fs::path(store) / "zeb_5_2_2_18_0_0_0.gray"));
}

// The reader keeps its bytes: the write is refused before anything of the
// file is emptied, and says that the bitmap is unchanged.
TEST(RemoveHeldTest, AWriteToABitmapAStreamReadsLeavesItsBytes) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-write-held");
  const fs::path store = scratch.path() / "store";
  fs::create_directory(store);
  const fs::path oldData = scratch.path() / "old.bin";
  const fs::path newData = scratch.path() / "new.bin";
  ASSERT_TRUE(zeb_test::writeWholeFile(oldData, "ABCDEFGHIJKLMNOP"));
  ASSERT_TRUE(zeb_test::writeWholeFile(newData, "abcdefghijklmnop"));
  ASSERT_EQ(
      runTool({"-q", "--store", store.string(), "new", "1", "gray", "4x4"}),
      kExitOk);
  ASSERT_EQ(runTool({"-q", "--store", store.string(), "write", "1",
                     oldData.string()}),
            kExitOk);
  const std::string name = "zeb_5_4_4_1_0_0_0.gray";

  const std::shared_ptr<zeb_host::DirectoryFileManager> files =
      zeb_host::DirectoryFileManager::open(store.string());
  ASSERT_NE(files, nullptr);
  const std::shared_ptr<kest::tarnix::zeb::IBitmapStream> reader =
      holdWithAStream(files, name, 1);

  std::string refusal;
  try {
    runTool({"-q", "--store", store.string(), "write", "1", newData.string()});
  } catch (const std::exception& failed) {
    refusal = failed.what();
  }
  const std::string held = zeb_test::readWholeFile(store / name);
  reader->close();
  EXPECT_EQ(held, "ABCDEFGHIJKLMNOP");
  ASSERT_FALSE(refusal.empty()) << "the write was not refused";
  EXPECT_NE(refusal.find("bitmap 1 is unchanged"), std::string::npos)
      << refusal;

  EXPECT_EQ(runTool({"-q", "--store", store.string(), "write", "1",
                     newData.string()}),
            kExitOk)
      << "once the stream is closed";
  EXPECT_EQ(zeb_test::readWholeFile(store / name), "abcdefghijklmnop");
}

}  // namespace
}  // namespace zeb_tool
