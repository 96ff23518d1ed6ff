#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kest/iface/zebi/bitmap_info.h"
#include "registering/registering_support.h"
#include "support/report_matchers.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using iface::zebi::BitmapType;

// Generous: only a storage that still holds its lock ever waits this long.
constexpr std::chrono::seconds kTimeout(60);

using RemoveBitmapsConcurrencyTest = RegisteringTestBase;

// deleteFiles waits until another thread has finished two storage calls; it
// can only see them finish if removeBitmaps released the lock before it.
TEST_F(RemoveBitmapsConcurrencyTest, DeleteFilesRunsWithoutTheStorageLock) {
  storage->newBitmap(
      bitmapInfo(3, iface::zebi::kBitmapTypeGray, 1, 1, 1, 1, false));
  storage->newBitmap(
      bitmapInfo(4, iface::zebi::kBitmapTypeGray, 1, 1, 1, 1, false));
  storage->newBitmap(
      bitmapInfo(5, iface::zebi::kBitmapTypeYcc, 1, 1, 1, 1, false));
  forgetCalls();

  std::promise<void> deleting;
  std::promise<void> otherDone;
  std::future<void> otherDoneFuture = otherDone.get_future();
  bool otherFinishedWhileDeleting = false;
  fileManager->onDeleteMany = [&] {
    deleting.set_value();
    otherFinishedWhileDeleting =
        otherDoneFuture.wait_for(kTimeout) == std::future_status::ready;
  };
  BitmapType listedType = static_cast<BitmapType>(-1);
  BitmapType keptType = static_cast<BitmapType>(-1);
  std::thread other([&, deletingFuture = deleting.get_future()] {
    if (deletingFuture.wait_for(kTimeout) == std::future_status::ready) {
      listedType = storage->getBitmapType(3);  // erased before deleteFiles
      keptType = storage->getBitmapType(5);
    }
    otherDone.set_value();
  });

  storage->removeBitmaps({3, 4});
  other.join();

  EXPECT_TRUE(otherFinishedWhileDeleting)
      << "the other thread waited for the lock that deleteFiles ran under";
  EXPECT_EQ(listedType, iface::zebi::kBitmapTypeRas);
  EXPECT_EQ(keptType, iface::zebi::kBitmapTypeYcc);
  EXPECT_EQ(fileManager->calls(), std::vector<std::string>{"deleteFiles(1,2)"});
  zeb_test::expectReports({zeb_test::bitmapNotFound(3)});
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
