/*
 * Checks what storages share and what they leave behind. Two storages over one file manager keep
 * separate bitmaps, and destroying a storage drops its reference to the file manager without
 * calling it. Reference counts, the file manager's call list and the recorded reports serve as
 * evidence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "doubles/recording_file_manager.h"
#include "doubles/storage_peer.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "recording_diagnostics.h"
#include "support/bitmap_info_builder.h"
#include "support/report_matchers.h"
#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using zeb_test::RecordingFileManager;

iface::zebi::BitmapInfo describe(int bitmapId) {
  return zeb_test::bitmapInfo(bitmapId, iface::zebi::kBitmapTypeGray, 4, 2, 0,
                              0, false);
}

class StorageLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }
};

TEST_F(StorageLifetimeTest, TwoStoragesOverOneFileManagerShareNothingElse) {
  auto fileManager = std::make_shared<RecordingFileManager>();
  std::shared_ptr<IBitmapStorage> first =
      IBitmapStorage::GetStorage(fileManager);
  std::shared_ptr<IBitmapStorage> second =
      IBitmapStorage::GetStorage(fileManager);
  ASSERT_NE(first, second);
  // One reference is the test's own and each storage holds one, which makes 3; resetting first
  // further down brings it to 2.
  EXPECT_EQ(fileManager.use_count(), 3);
  EXPECT_TRUE(fileManager->calls().empty()) << "GetStorage calls nothing";

  first->newBitmap(describe(5));
  // Drops whatever newBitmap recorded, so that the next check speaks for the lookup alone.
  zeb_test::clearRecordedCalls();
  EXPECT_EQ(first->getBitmapType(5), iface::zebi::kBitmapTypeGray);
  zeb_test::expectNoReports();

  second->getBitmapType(5);
  zeb_test::expectReports({zeb_test::bitmapNotFound(5)});

  first.reset();
  EXPECT_EQ(fileManager.use_count(), 2);
}

TEST_F(StorageLifetimeTest,
       DestructionReleasesTheFileManagerFirstAndCallsNothing) {
  auto fileManager = std::make_shared<RecordingFileManager>();
  RecordingFileManager* manager = fileManager.get();
  auto storage = std::make_unique<BitmapStorageWin32>(fileManager);
  storage->newBitmap(describe(1));
  storage->newBitmap(describe(2));
  storage->openBitmapFile(2, 0);
  // Forgets the calls made during setup; the callback below then proves that destruction added
  // none.
  manager->clearCalls();

  // The registry must still be whole when the file manager goes.
  std::vector<int> idsWhileFileManagerDies;
  bool destroyed = false;
  // unique_ptr::reset nulls the pointer before it deletes the object, so the callback cannot go
  // through storage and needs this raw pointer.
  BitmapStorageWin32* raw = storage.get();
  manager->onDestroy = [&] {
    destroyed = true;
    idsWhileFileManagerDies = BitmapStorageWin32Peer::ids(*raw);
    EXPECT_TRUE(manager->calls().empty());
  };
  fileManager.reset();  // the storage now holds the last reference
  storage.reset();

  EXPECT_TRUE(destroyed);
  EXPECT_EQ(idsWhileFileManagerDies, (std::vector<int>{1, 2}));
}

TEST_F(StorageLifetimeTest,
       AStorageOutlivedByTheHostsFileManagerLeavesItUnused) {
  auto fileManager = std::make_shared<RecordingFileManager>();
  {
    std::shared_ptr<IBitmapStorage> storage =
        IBitmapStorage::GetStorage(fileManager);
    storage->newBitmap(describe(3));
    fileManager->clearCalls();
  }
  // Count 1 is the test's own reference; the storage gave up its share when the block ended.
  EXPECT_EQ(fileManager.use_count(), 1);
  EXPECT_TRUE(fileManager->calls().empty()) << "no file is closed or deleted";
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
