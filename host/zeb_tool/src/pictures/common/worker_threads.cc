/*
 * Hands out item numbers from one atomic counter to the calling thread and its helpers, so a
 * thread that is done early takes the next item.
 */
#include "pictures/common/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace zeb_tool {

namespace {

// At most this many: the machine is shared with whatever else runs.
constexpr unsigned kMostThreads = 4;

}  // namespace

int workerThreads() {
  // May be 0 when the number is not known; the clamp makes that 1.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1U, kMostThreads));
}

void runOnThreads(std::size_t count,
                  const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      work(i);
    }
  };
  const std::size_t threads =
      std::min<std::size_t>(count, static_cast<std::size_t>(workerThreads()));
  std::vector<std::thread> helpers;
  // Starts at 1 because the calling thread does a share itself.
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      break;
    }
  }
  take();
  // The helpers use `next` and `work` by reference, so they must end before this returns.
  for (std::thread& helper : helpers) {
    helper.join();
  }
}

}  // namespace zeb_tool
