/*
 * Checks that parsing a bitmap id out of a file name needs no storage lock. The main thread
 * registers a bitmap, and its file manager's create hook, still inside that call, lets a second
 * thread call idFromName and waits for the answer. Two promises fix the order: lock held first,
 * then name parsed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "doubles/recording_file_manager.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "recording_diagnostics.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

// Generous: only a storage that blocks ever waits this long.
constexpr std::chrono::seconds kTimeout(60);

TEST(IdFromNameConcurrencyTest, DoesNotWaitForAThreadThatHoldsTheStorageLock) {
  zeb_test::clearRecordedCalls();
  auto fileManager = std::make_shared<zeb_test::RecordingFileManager>();
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(fileManager);

  std::promise<void> lockHeld;
  std::promise<int> parsed;
  std::future<int> parsedId = parsed.get_future();
  bool parsedWhileLocked = false;
  // createFile runs under the storage lock; it waits for the other thread.
  fileManager->onCreate = [&] {
    lockHeld.set_value();
    // If idFromName took the lock, this wait would time out, the hook would return and free the
    // lock, so the test fails instead of hanging.
    parsedWhileLocked =
        parsedId.wait_for(kTimeout) == std::future_status::ready;
  };
  std::thread other([&, lockHeldFuture = lockHeld.get_future()] {
    if (lockHeldFuture.wait_for(kTimeout) != std::future_status::ready) {
      parsed.set_value(IBitmapStorage::kNoBitmapId);
      return;
    }
    parsed.set_value(storage->idFromName("zeb_5_640_480_17_600_300_4.gray"));
  });

  iface::zebi::BitmapInfo info;
  info.setBitmapId(3);
  storage->newBitmap(info);
  other.join();

  EXPECT_TRUE(parsedWhileLocked) << "idFromName waited for the storage lock";
  EXPECT_EQ(parsedId.get(), 17);
  EXPECT_TRUE(zeb_test::recordedReports().empty());
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
