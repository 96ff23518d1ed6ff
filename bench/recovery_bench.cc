// Recovery after a restart: bitmapRecovered of every surviving file name
// into an empty storage, timed, with the heap that the registry then holds
// per bitmap.
//
// The heap is counted, not the resident set: this program links the heap
// hook of test_doubles/, which replaces the global operator new and delete
// and counts what is live, and the storage's core
// objects are linked into it, so every allocation of the registry passes
// through the count (bytes as the allocator hands them out). mallinfo2
// gives the allocator's own view, chunk headers included. The names are made
// before the count starts, in a shuffled order of ids, as a directory
// listing would give them.
//
// Baselines: a bare std::map under a recursive mutex that parses each name
// with sscanf and inserts the entry ("map_sscanf"), and the same map
// inserting entries made beforehand ("map_insert"), the floor of any
// ordered-map registry.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ab_harness.h"
#include "bare_entry.h"
#include "heap_hook.h"
#include "gbench_ratio.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "null_file_manager.h"

namespace zeb_bench {
namespace {

using kest::iface::zebi::BitmapInfo;
using kest::iface::zebi::BitmapType;
using kest::tarnix::zeb::IBitmapStorage;

constexpr double kMaxSeconds = 1.0;
constexpr double kMaxBytesPerBitmap = 128;

struct HeapMark {
  std::int64_t bytes;
  std::int64_t blocks;
  std::int64_t inUse;  // the allocator's view

  static HeapMark now() {
    const struct mallinfo2 info = mallinfo2();
    return {zeb_test::liveHeapBytes(), zeb_test::liveHeapBlocks(),
            static_cast<std::int64_t>(info.uordblks)};
  }
};

void recordHeap(benchmark::State& state, const HeapMark& before,
                const HeapMark& after, std::int64_t bitmaps) {
  const double count = static_cast<double>(bitmaps);
  state.counters["heap_B"] =
      static_cast<double>(after.bytes - before.bytes) / count;
  state.counters["allocs"] =
      static_cast<double>(after.blocks - before.blocks) / count;
  state.counters["malloc_B"] =
      static_cast<double>(after.inUse - before.inUse) / count;
}

// The order in which the host hands the names over: shuffled, as an
// unsorted directory listing would, or by ascending id.
enum class Order { kShuffled, kAscending };

// The surviving files' names and what each one describes.
struct Survivors {
  std::vector<std::string> names;
  std::vector<BareEntry> entries;  // what each name describes
  std::vector<int> ids;
};

const Survivors& survivors(std::int64_t count, Order order) {
  static std::map<std::pair<std::int64_t, Order>, Survivors> made;
  Survivors& found = made[{count, order}];
  if (found.names.empty()) {
    std::vector<int> ids(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    if (order == Order::kShuffled) {
      std::shuffle(ids.begin(), ids.end(), std::mt19937(2024));
    }
    for (const int id : ids) {
      BareEntry entry;
      entry.type = typeFor(static_cast<std::size_t>(id));
      entry.pixelWidth = 4960;
      entry.pixelHeight = 7016;
      entry.resolutionX = 600;
      entry.resolutionY = 600;
      entry.sensitive = (id & 8) != 0;
      entry.opened = true;
      const BitmapNameType& type = nameTypeOf(entry.type);
      char name[256];
      std::snprintf(name, sizeof name, kNameFormat, type.typeCode,
                    entry.pixelWidth, entry.pixelHeight, id, entry.resolutionX,
                    entry.resolutionY, entry.sensitive ? 4 : 0, type.extension);
      found.names.emplace_back(name);
      found.entries.push_back(entry);
      found.ids.push_back(id);
    }
  }
  return found;
}

void recoveryLibrary(benchmark::State& state, Order order) {
  const std::int64_t count = state.range(0);
  const Survivors& files = survivors(count, order);
  for (auto _ : state) {
    std::shared_ptr<IBitmapStorage> storage =
        IBitmapStorage::GetStorage(std::make_shared<NullFileManager>());
    const HeapMark before = HeapMark::now();
    const double start = zeb_bench::now();
    for (std::size_t i = 0; i < files.names.size(); ++i) {
      storage->bitmapRecovered(files.names[i], static_cast<int>(i));
    }
    const double seconds = zeb_bench::now() - start;
    const HeapMark after = HeapMark::now();
    state.SetIterationTime(seconds);
    recordHeap(state, before, after, count);
    // A registry that took nothing in would look cheap.
    BitmapInfo info;
    info.setBitmapId(files.ids.back());
    storage->getBitmapInfo(info);
    if (info.getPixelWidth() != files.entries.back().pixelWidth) {
      state.SkipWithError("the last name was not registered");
    }
  }
}

class BareRecovery {
 public:
  void recoverScanned(const std::string& name, int fileId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int code = 0;
    int bitmapId = 0;
    int flags = 0;
    char extension[9];
    BareEntry entry;
    if (std::sscanf(name.c_str(), kScanFormat, &code, &entry.pixelWidth,
                    &entry.pixelHeight, &bitmapId, &entry.resolutionX,
                    &entry.resolutionY, &flags, extension) != 8 ||
        (flags & ~4) != 0) {
      return;
    }
    const BitmapNameType* row = kest::tarnix::zeb::bitmapNameTypeOfCode(code);
    if (row == nullptr || std::strcmp(row->extension, extension) != 0) return;
    entry.type = row->type;
    entry.sensitive = flags == 4;
    entry.opened = true;
    insert(bitmapId, entry, fileId);
  }

  void recoverPrepared(int bitmapId, const BareEntry& prepared, int fileId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    insert(bitmapId, prepared, fileId);
  }

  std::size_t size() const { return map_.size(); }

 private:
  void insert(int bitmapId, BareEntry entry, int fileId) {
    if (map_.find(bitmapId) != map_.end()) ++existing_;
    entry.fileId = fileId;
    entry.fileOpen = false;
    map_[bitmapId] = std::move(entry);
  }

  std::map<int, BareEntry> map_;
  std::recursive_mutex mutex_;
  int existing_ = 0;
};

template <typename Recover>
void recoveryBare(benchmark::State& state, Order order,
                  const Recover& recover) {
  const std::int64_t count = state.range(0);
  const Survivors& files = survivors(count, order);
  for (auto _ : state) {
    auto registry = std::make_unique<BareRecovery>();
    const HeapMark before = HeapMark::now();
    const double start = zeb_bench::now();
    for (std::size_t i = 0; i < files.names.size(); ++i) {
      recover(*registry, files, i);
    }
    const double seconds = zeb_bench::now() - start;
    const HeapMark after = HeapMark::now();
    state.SetIterationTime(seconds);
    recordHeap(state, before, after, count);
    if (registry->size() != files.names.size()) {
      state.SkipWithError("the bare registry missed names");
    }
  }
}

void recoveryScanned(benchmark::State& state, Order order) {
  recoveryBare(
      state, order,
      [](BareRecovery& registry, const Survivors& files, std::size_t i) {
        registry.recoverScanned(files.names[i], static_cast<int>(i));
      });
}

void recoveryPrepared(benchmark::State& state, Order order) {
  recoveryBare(
      state, order,
      [](BareRecovery& registry, const Survivors& files, std::size_t i) {
        registry.recoverPrepared(files.ids[i], files.entries[i],
                                 static_cast<int>(i));
      });
}

double counter(const Figure& figure, const char* name) {
  const auto found = figure.counters.find(name);
  return found == figure.counters.end() ? 0 : found->second;
}

void printRecoveryTable(const Figures& figures) {
  Table table({"order", "bitmaps", "side", "time", "ratio", "heap B/bitmap",
               "malloc B/bitmap", "allocations/bitmap", "goal < 1 s",
               "goal <= 128 B"});
  for (const std::string& testCase : figures.cases()) {
    const std::string order = testCase.substr(testCase.find('/') + 1);
    std::vector<std::string> sides = {"lib"};
    for (const std::string& side : figures.baselines(testCase)) {
      sides.push_back(side);
    }
    for (const std::int64_t count : figures.args(testCase)) {
      const Figure* library = figures.find(testCase, "lib", count);
      if (library == nullptr) continue;
      for (const std::string& side : sides) {
        const Figure* figure = figures.find(testCase, side, count);
        if (figure == nullptr) continue;
        const double heap = counter(*figure, "heap_B");
        const double inUse = counter(*figure, "malloc_B");
        std::string timeGoal = "-";
        std::string heapGoal = "-";
        if (side == "lib") {
          // Scaled to a million, so that a smaller run still says something.
          const double millionSeconds =
              figure->time / 1000.0 * 1e6 / static_cast<double>(count);
          timeGoal = millionSeconds < kMaxSeconds ? "met" : "MISSED";
          heapGoal =
              std::max(heap, inUse) <= kMaxBytesPerBitmap ? "met" : "MISSED";
        }
        table.add(
            {order, std::to_string(count), side, fixed(figure->time, 1) + " ms",
             fixed(figure->time > 0 ? library->time / figure->time : 0, 2),
             fixed(heap, 1), fixed(inUse, 1),
             fixed(counter(*figure, "allocs"), 2), timeGoal, heapGoal});
      }
    }
  }
  std::printf("## Recovery into an empty storage (median)\n\n%s\n",
              table.str().c_str());
  std::printf(
      "ratio: library time / that side's time. heap B: bytes handed "
      "out by operator new\n(usable size); malloc B: the allocator's "
      "in-use bytes (mallinfo2), headers included.\nThe time goal is "
      "taken per million bitmaps.\n");
}

}  // namespace
}  // namespace zeb_bench

int main(int argc, char** argv) {
  // Each repetition recovers the whole set: fewer of them than elsewhere.
  zeb_bench::BenchmarkMain program(argc, argv, 5);
  using zeb_bench::Order;
  for (const std::int64_t count : program.sizes("count", "1000000")) {
    for (const Order order : {Order::kShuffled, Order::kAscending}) {
      const std::string prefix =
          std::string("Recovery/") +
          (order == Order::kShuffled ? "shuffled" : "ascending");
      const struct {
        const char* side;
        void (*function)(benchmark::State&, Order);
      } sides[] = {
          {"/lib", zeb_bench::recoveryLibrary},
          {"/map_sscanf", zeb_bench::recoveryScanned},
          {"/map_insert", zeb_bench::recoveryPrepared},
      };
      for (const auto& side : sides) {
        benchmark::RegisterBenchmark((prefix + side.side).c_str(),
                                     side.function, order)
            ->Arg(count)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  return program.run("Recovery: bitmapRecovered into an empty storage",
                     zeb_bench::printRecoveryTable);
}
