// File managers that call back into the storage from inside its own calls,
// on the same thread. A storage whose lock is not recursive hangs here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/storage_peer.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "registering/registering_support.h"
#include "support/report_matchers.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using iface::zebi::BitmapType;
using Calls = std::vector<std::string>;
using Ids = std::vector<int>;

iface::zebi::BitmapInfo gray17() {
  return bitmapInfo(17, iface::zebi::kBitmapTypeGray, 640, 480, 600, 300, true);
}
iface::zebi::BitmapInfo rgb18() {
  return bitmapInfo(18, iface::zebi::kBitmapTypeRgb, 10, 20, 30, 40, false);
}

using RecursiveLockTest = RegisteringTestBase;

TEST_F(RecursiveLockTest, CreateFileMayCallBackIntoTheStorage) {
  bool calledBack = false;
  BitmapType typeSeen = static_cast<BitmapType>(-1);
  fileManager->onCreate = [&] {
    if (calledBack) return;  // only from the outer createFile
    calledBack = true;
    typeSeen = storage->getBitmapType(17);
    storage->newBitmap(rgb18());
  };

  storage->newBitmap(gray17());

  EXPECT_EQ(fileManager->calls(),
            (Calls{"createFile(0,zeb_5_640_480_17_600_300_4.gray)",
                   "createFile(0,zeb_6_10_20_18_30_40_0.rgb)"}));
  EXPECT_EQ(typeSeen, iface::zebi::kBitmapTypeGray)
      << "the entry is filled before createFile";
  EXPECT_EQ(entry(17),
            "file=1 fileOpen=0 path='' opened=0 type=3 640x480 res=600x300 "
            "sensitive=1");
  EXPECT_EQ(
      entry(18),
      "file=2 fileOpen=0 path='' opened=0 type=4 10x20 res=30x40 sensitive=0");
  zeb_test::expectNoReports();
}

TEST_F(RecursiveLockTest, DeleteFileMayCallBackIntoTheStorage) {
  storage->newBitmap(gray17());
  forgetCalls();
  BitmapType typeSeen = static_cast<BitmapType>(-1);
  fileManager->onDelete = [&] {
    typeSeen = storage->getBitmapType(17);
    storage->newBitmap(rgb18());
  };

  storage->removeBitmap(17);

  EXPECT_EQ(
      fileManager->calls(),
      (Calls{"deleteFile(1)", "createFile(0,zeb_6_10_20_18_30_40_0.rgb)"}));
  EXPECT_EQ(typeSeen, iface::zebi::kBitmapTypeGray)
      << "the entry is erased after deleteFile";
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{18});
  EXPECT_EQ(
      entry(18),
      "file=2 fileOpen=0 path='' opened=0 type=4 10x20 res=30x40 sensitive=0");
  zeb_test::expectNoReports();
}

// The entry that deleteFile was called for is gone when it returns; the
// erase that follows must not use it.
TEST_F(RecursiveLockTest, DeleteFileThatRemovesTheSameBitmapLeavesItRemoved) {
  storage->newBitmap(gray17());
  storage->newBitmap(rgb18());
  forgetCalls();
  fileManager->onDelete = [&] { storage->removeBitmaps({17}); };

  storage->removeBitmap(17);

  EXPECT_EQ(fileManager->calls(), (Calls{"deleteFile(1)", "deleteFiles(1)"}));
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{18});
  zeb_test::expectNoReports();
}

// newBitmap looks its entry up afresh after createFile, so an entry removed
// meanwhile comes back as a new one that holds the new file.
TEST_F(RecursiveLockTest, CreateFileThatRemovesTheSameBitmapLeavesANewEntry) {
  storage->newBitmap(gray17());
  forgetCalls();
  bool calledBack = false;
  fileManager->onCreate = [&] {
    if (calledBack) return;
    calledBack = true;
    storage->removeBitmap(17);
  };

  storage->newBitmap(
      bitmapInfo(17, iface::zebi::kBitmapTypeRgb, 10, 20, 30, 40, false));

  EXPECT_EQ(
      fileManager->calls(),
      (Calls{"createFile(0,zeb_6_10_20_17_30_40_0.rgb)", "deleteFile(1)"}));
  EXPECT_EQ(
      entry(17),
      "file=2 fileOpen=0 path='' opened=0 type=0 0x0 res=0x0 sensitive=0");
  zeb_test::expectReports({zeb_test::newBitmapExists(17)});
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
