// The zlib check of a PNG's image data, which inflates on a thread of its
// own beside the reader with a few blocks in flight.
#include "pictures/png/png_zlib_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zeb_tool {
namespace {

// A chunk of a PNG, its CRC left zero (the check does not read it).
std::string chunk(const char* kind, const std::string& data) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((data.size() >> shift) & 0xFF);
  }
  return out + kind + data + std::string(4, '\0');
}

// A hang fails the test within seconds, with a message, not at the test's
// timeout: past the limit the process ends, as a hung thread cannot be
// joined. A check that works ends at once; the limit only bounds a hang.
constexpr auto kWatchdog = std::chrono::seconds(20);

// The reader fills every block while the thread holds the first; once the
// reader waits for a free block, the thread inflates, frees the block and
// must wake the reader, which otherwise waits for ever.
TEST(PngZlibCheckTest, TheThreadWakesTheReaderWhenItFreesABlock) {
  std::mt19937 noise(5);
  std::string pixels(std::size_t{3} << 20, '\0');  // more than the blocks
  for (char& byte : pixels) byte = static_cast<char>(noise());
  uLongf size = compressBound(static_cast<uLong>(pixels.size()));
  std::string stored(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&stored[0]), &size,
                      reinterpret_cast<const Bytef*>(pixels.data()),
                      static_cast<uLong>(pixels.size()), 0),
            Z_OK);
  stored.resize(size);
  const std::string chunks = chunk("IHDR", std::string(13, '\0')) +
                             chunk("IDAT", stored) + chunk("IEND", "");

  std::mutex mutex;
  std::condition_variable changed;
  bool readerWaited = false;
  ZlibCheck::Seams seams;
  seams.readerWaits = [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    readerWaited = true;
    changed.notify_all();
  };
  seams.threadInflates = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return readerWaited; });
  };
  std::promise<std::string> result;
  std::future<std::string> outcome = result.get_future();
  std::thread reader([&] {
    try {
      ZlibCheck check(seams);
      const auto* const bytes =
          reinterpret_cast<const unsigned char*>(chunks.data());
      for (std::size_t at = 0; at < chunks.size(); at += 8192) {
        check.pass(bytes + at, std::min<std::size_t>(8192, chunks.size() - at));
      }
      check.require();
      result.set_value("");
    } catch (const std::exception& error) {
      result.set_value(error.what());
    }
  });
  if (outcome.wait_for(kWatchdog) != std::future_status::ready) {
    std::fprintf(stderr,
                 "PngZlibCheckTest: the reader still waits for a free block "
                 "%lld s after the thread freed one: it was not woken\n",
                 static_cast<long long>(kWatchdog.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  reader.join();
  EXPECT_TRUE(readerWaited);
  EXPECT_EQ(outcome.get(), "");
}

}  // namespace
}  // namespace zeb_tool
