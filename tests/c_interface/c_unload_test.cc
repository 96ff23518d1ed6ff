// The C interface library loaded at run time, as a host in another language
// loads it, and unloaded while threads that made reports still run: those
// threads end afterwards without reaching the library's code or its freed
// records, and the library loads and serves again. This program does not
// link the library; it loads the file that ZEB_STORAGE_C_FILE names.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kest/tarnix/zeb/zeb_storage_c.h"
#include "loaded_library.h"

namespace {

using SeekFunction = zeb_status (*)(zeb_stream*, int64_t);
using CountFunction = int32_t (*)();

// What the threads wait on: each says when it made its report, and none
// ends before the library is gone.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int reported = 0;
  bool unloaded = false;
};

TEST(CUnloadConcurrencyTest, ThreadsWithRecordsEndAfterTheLibraryIsUnloaded) {
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    zeb_c_test::LoadedLibrary library(ZEB_STORAGE_C_FILE);
    ASSERT_TRUE(library.loaded()) << library.error();
    const auto seek =
        reinterpret_cast<SeekFunction>(library.function("zeb_stream_seek"));
    const auto count = reinterpret_cast<CountFunction>(
        library.function("zeb_last_report_count"));
    ASSERT_NE(seek, nullptr);
    ASSERT_NE(count, nullptr);

    constexpr int kThreads = 8;
    Gate gate;
    std::vector<std::string> faults(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // A refused call: one report, kept in the thread's record.
        if (seek(nullptr, 0) != ZEB_INVALID_ARGUMENT || count() != 1) {
          faults[static_cast<std::size_t>(t)] = "no report kept";
        }
        std::unique_lock<std::mutex> lock(gate.mutex);
        ++gate.reported;
        gate.changed.notify_all();
        gate.changed.wait(lock, [&] { return gate.unloaded; });
      });
    }
    {
      std::unique_lock<std::mutex> lock(gate.mutex);
      gate.changed.wait(lock, [&] { return gate.reported == kThreads; });
    }
    EXPECT_TRUE(library.unload());
    {
      std::lock_guard<std::mutex> lock(gate.mutex);
      gate.unloaded = true;
    }
    gate.changed.notify_all();
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
    }
  }
}

}  // namespace
