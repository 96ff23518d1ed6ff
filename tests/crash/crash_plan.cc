/*
 * Turns a seed into a fixed list of bitmaps and their bytes, so that writer and test compute the
 * same run separately. planFor takes its values from one number sequence, so adding or reordering
 * a draw changes everything after it. contentOf hashes seed, id and position instead, and needs no
 * state from planFor.
 */
#include "crash_plan.h"

#include <set>

namespace zeb_crash {
namespace {

// splitmix64: the same numbers on every platform and compiler.
std::uint64_t mix(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

class Numbers {
 public:
  explicit Numbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return mix(state_++); }
  // Uniform enough in [0, bound) for a test plan.
  int below(int bound) {
    // The unsigned remainder is never negative; bound must be above zero.
    return static_cast<int>(next() % static_cast<std::uint64_t>(bound));
  }
  int anyInt() { return static_cast<int>(static_cast<std::int32_t>(next())); }

 private:
  std::uint64_t state_;
};

constexpr int kBitmaps = 24;
constexpr int kMaxWrites = 24;
constexpr int kMaxWriteSize = 48 * 1024;

}  // namespace

int PlannedBitmap::totalSize() const {
  int total = 0;
  for (const int size : writes) total += size;
  return total;
}

std::vector<PlannedBitmap> planFor(std::uint64_t seed) {
  Numbers numbers(seed);
  std::vector<PlannedBitmap> plan;
  std::set<int> ids;
  while (static_cast<int>(plan.size()) < kBitmaps) {
    PlannedBitmap bitmap;
    bitmap.bitmapId = numbers.anyInt();
    // A repeated id is drawn again before its other fields are, so ids stay distinct.
    if (!ids.insert(bitmap.bitmapId).second) continue;
    bitmap.type = numbers.below(8);
    bitmap.pixelWidth = numbers.anyInt();
    bitmap.pixelHeight = numbers.anyInt();
    bitmap.resolutionX = numbers.anyInt();
    bitmap.resolutionY = numbers.anyInt();
    bitmap.sensitive = numbers.below(2) == 1;
    // Some bitmaps stay empty; most are filled by writes of all sizes.
    const int writes = numbers.below(kMaxWrites + 1);
    for (int i = 0; i < writes; ++i) {
      // Sizes run from 1 to 49152, so no write is empty and 24 of them total at most 1179648, well
      // within int.
      bitmap.writes.push_back(1 + numbers.below(kMaxWriteSize));
    }
    plan.push_back(bitmap);
  }
  return plan;
}

std::vector<unsigned char> contentOf(std::uint64_t seed, int bitmapId,
                                     int size) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  const std::uint64_t base = mix(
      seed ^
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(bitmapId)) << 20));
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Byte 10 is bits 16 to 23 of mix(base + 1), whatever size is, so a shorter request yields a
    // prefix of a longer one.
    if (i % 8 == 0) word = mix(base + i / 8);
    bytes[i] = static_cast<unsigned char>(word >> (8 * (i % 8)));
  }
  return bytes;
}

std::string registeredLine(int bitmapId) {
  return "registered " + std::to_string(bitmapId);
}

// endOffset is cumulative: writes of 100 and 50 report 100, then 150.
std::string wroteLine(int bitmapId, int endOffset) {
  return "wrote " + std::to_string(bitmapId) + " " + std::to_string(endOffset);
}

std::string closedLine(int bitmapId) {
  return "closed " + std::to_string(bitmapId);
}

}  // namespace zeb_crash
