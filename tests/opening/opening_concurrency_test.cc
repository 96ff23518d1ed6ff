// The storage lock around opening: held across every file manager call and
// the stream's open, never taken by a stream's close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "opening/opening_support.h"
#include "support/report_matchers.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using Calls = std::vector<std::string>;

// Long enough for any loaded machine; reached only when the lock is held.
constexpr std::chrono::seconds kGenerousTimeout(60);

struct OtherThreadCase {
  const char* name;
  // A storage operation on bitmap 17, run on another thread while a stream's
  // closeFile is in progress.
  std::function<void(IBitmapStorage&)> operation;
  Calls calls;  // the file manager calls it makes
};

std::ostream& operator<<(std::ostream& out, const OtherThreadCase& c) {
  return out << c.name;
}

const OtherThreadCase kOtherThreadCases[] = {
    {"OpenBitmapFile",
     [](IBitmapStorage& storage) { storage.openBitmapFile(kBitmapId, 2); },
     {"getFile(7)", "openFile#7(2)"}},
    {"CloseBitmapFile",
     [](IBitmapStorage& storage) { storage.closeBitmapFile(kBitmapId, 2); },
     {"getFile(7)", "closeFile#7(2)"}},
    {"OpenBitmapOnTheStoredPath",
     [](IBitmapStorage& storage) {
       storage.openBitmap(kBitmapId, true, true)->close();
     },
     {}},
};

class StreamCloseConcurrencyTest
    : public OpeningTestBase,
      public ::testing::WithParamInterface<OtherThreadCase> {};

// The owning stream's closeFile waits until another thread has run a whole
// storage operation on the same bitmap; that can finish only if the close
// does not hold the storage lock.
TEST_P(StreamCloseConcurrencyTest, CloseFileRunsWithoutTheStorageLock) {
  std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(kBitmapId, true, false);
  forgetCalls();

  std::promise<void> otherDone;
  std::future<void> otherDoneFuture = otherDone.get_future();
  std::thread other;
  std::atomic<bool> first{true};
  bool otherFinishedInTime = false;
  file()->onClose = [&] {
    // closeBitmapFile on the other thread comes here too; only the stream's
    // own call waits.
    if (!first.exchange(false)) return;
    other = std::thread([&] {
      GetParam().operation(*storage);
      otherDone.set_value();
    });
    otherFinishedInTime =
        otherDoneFuture.wait_for(kGenerousTimeout) == std::future_status::ready;
  };

  stream->close();
  if (other.joinable()) other.join();

  EXPECT_TRUE(otherFinishedInTime)
      << "the other thread's operation waited for the closing stream";
  Calls expected{"closeFile#7(2)"};
  expected.insert(expected.end(), GetParam().calls.begin(),
                  GetParam().calls.end());
  EXPECT_EQ(fileManager->calls(), expected);
  zeb_test::expectNoReports();
}

INSTANTIATE_TEST_SUITE_P(
    OtherOperations, StreamCloseConcurrencyTest,
    ::testing::ValuesIn(kOtherThreadCases),
    [](const ::testing::TestParamInfo<OtherThreadCase>& param) {
      return std::string(param.param.name);
    });

// Whether the storage lock was held at each call of the file manager, the
// file object and the diagnostics library, in call order.
class OpeningLockConcurrencyTest : public OpeningTestBase {
 protected:
  void SetUp() override {
    OpeningTestBase::SetUp();
    fileManager->onGetFile = [this] { note("getFile"); };
    file()->onOpen = [this] { note("openFile"); };
    file()->onClose = [this] { note("closeFile"); };
    zeb_test::setFatalHook([this] { note("report"); });
  }

  void note(const std::string& call) {
    const bool held = !BitmapStorageWin32Peer::lockIsFree(*storage);
    std::lock_guard<std::mutex> lock(mutex_);
    notes_.push_back(call + (held ? " locked" : " unlocked"));
  }

  std::vector<std::string> notes() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(notes_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> notes_;
};

TEST_F(OpeningLockConcurrencyTest, FileManagerCallsRunUnderTheLock) {
  std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(kBitmapId, true, false);
  EXPECT_EQ(notes(), (Calls{"getFile locked", "openFile locked"}));
  EXPECT_TRUE(BitmapStorageWin32Peer::lockIsFree(*storage));

  storage->openBitmapFile(kBitmapId, 0);
  EXPECT_EQ(notes(), (Calls{"getFile locked", "openFile locked"}));

  storage->closeBitmapFile(kBitmapId, 0);
  EXPECT_EQ(notes(), (Calls{"getFile locked", "closeFile locked"}));

  stream->close();
  EXPECT_EQ(notes(), Calls{"closeFile unlocked"});
  zeb_test::expectNoReports();
}

// The stream's open cannot be watched directly; its report for a path that
// does not exist is made from inside it.
TEST_F(OpeningLockConcurrencyTest, TheStreamOpensUnderTheLockOnBothRoutes) {
  file()->openResult = false;
  file()->openPath = pathA + ".missing";

  storage->openBitmap(kBitmapId, true, false)->close();
  EXPECT_EQ(notes(),
            (Calls{"getFile locked", "openFile locked", "report locked",
                   "report locked", "closeFile unlocked"}))
      << "the file manager's refusal, then the stream's own report";

  storage->openBitmap(kBitmapId, false, true)->close();
  EXPECT_EQ(notes(), Calls{"report locked"}) << "on the stored path";
  EXPECT_EQ(zeb_test::recordedReports().size(), 3u);
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
