// What the storage's registry and its names cost per call, against a bare
// std::map under a std::recursive_mutex doing the same lookups and the same
// formatting, at registries of 1,000 to 1,000,000 bitmaps.
//
// Both sides get the same do-nothing file manager and the same BitmapInfo
// record, so the two figures differ only by what the storage itself does.
// Registry/NewInfoRemove is one cycle of newBitmap, getBitmapInfo and
// removeBitmap on an id that is not registered (the registry keeps its
// size); the bare map makes five lookups and one formatted name for
// newBitmap, one lookup for getBitmapInfo, a lookup and an erase for
// removeBitmap. Registry/OpenClose is openBitmap for reading on a stored
// path and the stream's close, against the bare lookup with the same
// CreateFileA and CloseHandle ("layer") and with the plain open and close
// ("raw").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "bare_entry.h"
#include "gbench_ratio.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "null_file_manager.h"
#include "win32/win32_file.h"
#include "zeb_storage_win32.h"

namespace zeb_bench {
namespace {

using kest::iface::zebi::BitmapInfo;
using kest::iface::zebi::BitmapType;
using kest::tarnix::zeb::BitmapStorageWin32;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;

// Ids cycle through a fixed set, large enough to defeat the branch
// predictor, small enough to stay in the cache beside the registry.
constexpr std::size_t kIdSetSize = 4096;

// A linear congruential generator: the unsigned product wraps modulo 2^32. The low 8 bits, which
// repeat soonest in such a generator, are dropped, leaving 0 to 16,777,215, well above the default
// registry sizes. The caller owns the state, so a fixed seed gives the same sequence in every run
// and on both sides.
std::uint32_t nextRandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Registered ids are even, 0 to 2(n-1); the ids that the cycles register
// and remove are odd ones spread over the same range.
std::vector<int> freshIds(std::int64_t bitmaps) {
  std::vector<int> ids(kIdSetSize);
  std::uint32_t state = 12345;
  for (int& id : ids) {
    // With 1,000 bitmaps the remainder is 0 to 999 and the id an odd number from 1 to 1,999. The
    // count must not be zero. An id may occur twice in the set, which does no harm as long as each
    // cycle removes its id before the next one starts.
    id = static_cast<int>(2 * (nextRandom(state) % bitmaps) + 1);
  }
  return ids;
}

// The seed is fixed, so every call with the same count returns the same ids. The open benchmarks
// rely on this: the registries store a path only in the entries this set names, and the benchmarks
// later open exactly those. Changing the seed or the formula for one caller alone would break
// that.
std::vector<int> registeredIds(std::int64_t bitmaps) {
  std::vector<int> ids(kIdSetSize);
  std::uint32_t state = 54321;
  for (int& id : ids) id = static_cast<int>(2 * (nextRandom(state) % bitmaps));
  return ids;
}

// Type and sensitive flag follow from the id alone, so both registries hold the same content. Bit
// 3 decides the flag: ids 8 to 15 are sensitive, 16 to 23 are not.
void describe(BitmapInfo& info, int bitmapId) {
  info.setBitmapId(bitmapId);
  info.setType(typeFor(static_cast<std::size_t>(bitmapId)));
  info.setPixelWidth(4960);
  info.setPixelHeight(7016);
  info.setResolutionX(600);
  info.setResolutionY(600);
  info.setSensitive((bitmapId & 8) != 0);
}

// Repeats the values that describe sets, so the result equals the name that
// BareRegistry::newBitmap formats for the same id. Change the two together.
std::string nameOf(int bitmapId) {
  const BitmapNameType& type =
      nameTypeOf(typeFor(static_cast<std::size_t>(bitmapId)));
  char name[256];
  std::snprintf(name, sizeof name, kNameFormat, type.typeCode, 4960, 7016,
                bitmapId, 600, 600, (bitmapId & 8) != 0 ? 4 : 0,
                type.extension);
  return name;
}

// The file that every stored path names: openBitmap opens it for reading.
const std::string& storedPath() {
  // The initializer runs once, on the first call, and creates the file; later calls only return
  // the path. The process id in the name keeps programs running at the same time apart.
  static const std::string path = [] {
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path(error) /
        ("zeb_bench_registry_" + std::to_string(::getpid()) + ".gray");
    std::FILE* created = std::fopen(file.c_str(), "wb");
    if (created == nullptr) {
      std::perror(file.c_str());
      std::exit(1);
    }
    std::fputs("bitmap", created);
    std::fclose(created);
    return file.string();
  }();
  return path;
}

// --- The library's side --------------------------------------------------

struct LibraryRegistry {
  // Null until libraryRegistry has filled the registry for this size.
  std::shared_ptr<IBitmapStorage> storage;
};

// Builds the registry for a size on first use and keeps it until the program ends, so that
// repetitions and the other benchmarks of that size share it. The reference stays valid when
// further sizes are added, because std::map does not move its elements.
LibraryRegistry& libraryRegistry(std::int64_t bitmaps) {
  static std::map<std::int64_t, LibraryRegistry> registries;
  LibraryRegistry& registry = registries[bitmaps];
  if (registry.storage == nullptr) {
    // The file manager hands out the path of a real file, which the open benchmarks need.
    registry.storage = IBitmapStorage::GetStorage(
        std::make_shared<NullFileManager>(storedPath()));
    BitmapInfo info;
    for (std::int64_t i = 0; i < bitmaps; ++i) {
      // Only even ids are taken, which leaves the odd ones free for freshIds.
      describe(info, static_cast<int>(2 * i));
      registry.storage->newBitmap(info);
    }
    // Stores the path in the entries that OpenClose opens.
    for (const int bitmapId : registeredIds(bitmaps)) {
      registry.storage->openBitmapFile(bitmapId, 2);
    }
  }
  return registry;
}

// --- The bare side ---------------------------------------------------------

class BareRegistry {
 public:
  explicit BareRegistry(std::shared_ptr<NullFileManager> fileManager)
      : fileManager_(std::move(fileManager)) {}

  // The lookups numbered 1 to 5 are repeated on purpose: reusing one reference would make the
  // baseline cheaper than the work it stands for. An id that is already present is counted, its
  // description overwritten and its stored path kept.
  void newBitmap(const BitmapInfo& info) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int bitmapId = info.getBitmapId();
    if (map_.find(bitmapId) != map_.end()) ++existing_;  // 1
    // Inserts a default entry when the id is new.
    BareEntry& entry = map_[bitmapId];                   // 2
    entry.type = info.getType();
    entry.pixelWidth = info.getPixelWidth();
    entry.pixelHeight = info.getPixelHeight();
    entry.resolutionX = info.getResolutionX();
    entry.resolutionY = info.getResolutionY();
    entry.sensitive = info.getSensitive();
    const BareEntry& named = map_[bitmapId];  // 3
    const BitmapNameType& type = nameTypeOf(named.type);
    char buffer[256];
    // snprintf returns the length without the terminator, which spares the string a strlen. The
    // name has to fit into 255 characters, as the length counts the whole text and not what was
    // stored.
    const int length = std::snprintf(
        buffer, sizeof buffer, kNameFormat, type.typeCode, named.pixelWidth,
        named.pixelHeight, bitmapId, named.resolutionX, named.resolutionY,
        named.sensitive ? 4 : 0, type.extension);
    const std::string fileName(buffer, static_cast<std::size_t>(length));
    int fileId = 0;
    // NullFileManager returns no file object, only a new number in fileId, which is all that the
    // entry keeps.
    fileManager_->createFile(0, fileName, fileId);
    map_[bitmapId].fileId = fileId;   // 4
    map_[bitmapId].fileOpen = false;  // 5
  }

  // An unknown id leaves info as it was.
  void getBitmapInfo(BitmapInfo& info) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = map_.find(info.getBitmapId());
    if (found == map_.end()) return;
    const BareEntry& entry = found->second;
    info.setType(entry.type);
    info.setPixelWidth(entry.pixelWidth);
    info.setPixelHeight(entry.pixelHeight);
    info.setResolutionX(entry.resolutionX);
    info.setResolutionY(entry.resolutionY);
    // The external id and the two sizes are not kept by newBitmap, so they are reported as zero.
    info.setExternalId(0);
    info.setSensitive(entry.sensitive);
    info.setSize(0);
    info.setSizeCompressed(0);
  }

  void removeBitmap(int bitmapId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = map_.find(bitmapId);
    if (found == map_.end()) return;
    // The file id is read from the entry, so this has to come before the erase that destroys it.
    fileManager_->deleteFile(found->second.fileId);
    map_.erase(found);
  }

  // Opens the stored path of `bitmapId` for reading with `open` under the
  // lock, as openBitmap does, and returns what `open` returned.
  template <typename Open>
  auto openStored(int bitmapId, const Open& open) {
    // The lock is held until open returns, so the system call is part of the locked time; the
    // caller closes the file after the lock is released. The id must be registered, as those from
    // registeredIds are.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = map_.find(bitmapId);
    return open(found->second.filePath);
  }

  void storePath(int bitmapId, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An unknown id would be inserted here and enlarge the registry; bareRegistry passes only ids
    // it has just registered.
    map_[bitmapId].filePath = path;
    map_[bitmapId].fileOpen = true;
  }

  int existing() const { return existing_; }

 private:
  std::shared_ptr<NullFileManager> fileManager_;
  std::map<int, BareEntry> map_;
  std::recursive_mutex mutex_;
  int existing_ = 0;
};

BareRegistry& bareRegistry(std::int64_t bitmaps) {
  // Pointers, because operator[] needs a value it can construct without arguments and BareRegistry
  // takes a file manager.
  static std::map<std::int64_t, std::unique_ptr<BareRegistry>> registries;
  std::unique_ptr<BareRegistry>& registry = registries[bitmaps];
  if (registry == nullptr) {
    // No path is given to this file manager: the bare side never asks it for one, and storePath
    // writes the path into the entries directly.
    registry =
        std::make_unique<BareRegistry>(std::make_shared<NullFileManager>());
    BitmapInfo info;
    for (std::int64_t i = 0; i < bitmaps; ++i) {
      describe(info, static_cast<int>(2 * i));
      registry->newBitmap(info);
    }
    for (const int bitmapId : registeredIds(bitmaps)) {
      registry->storePath(bitmapId, storedPath());
    }
  }
  return *registry;
}

// --- Registry benchmarks ---------------------------------------------------

template <typename Registry>
void newInfoRemove(benchmark::State& state, Registry& registry) {
  // Everything before the loop is outside the measured time. Registry may be any type with these
  // three methods, so the library and the bare map run the same loop.
  const std::vector<int> ids = freshIds(state.range(0));
  BitmapInfo info;
  // The description is set once, and the loop itself replaces only the id, so the setters add
  // little to either figure.
  describe(info, ids[0]);
  std::size_t i = 0;
  for (auto _ : state) {
    // The index wraps after 4,096 cycles: i = 4096 takes ids[0] again.
    info.setBitmapId(ids[i++ % kIdSetSize]);
    registry.newBitmap(info);
    registry.getBitmapInfo(info);
    // Without this the registry would grow with the iterations, and a repeated id would find its
    // old entry.
    registry.removeBitmap(info.getBitmapId());
  }
  benchmark::DoNotOptimize(info);
}

// The first call for a size also fills the registry, but as an argument of newInfoRemove, before
// the timed loop starts.
void newInfoRemoveLibrary(benchmark::State& state) {
  newInfoRemove(state, *libraryRegistry(state.range(0)).storage);
}

void newInfoRemoveBare(benchmark::State& state) {
  newInfoRemove(state, bareRegistry(state.range(0)));
}

void openCloseLibrary(benchmark::State& state) {
  IBitmapStorage& storage = *libraryRegistry(state.range(0)).storage;
  const std::vector<int> ids = registeredIds(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    const std::shared_ptr<IBitmapStream> stream =
        storage.openBitmap(ids[i++ % kIdSetSize], true, false);
    // The stream object is released at the end of the iteration, so its destruction is timed along
    // with the close.
    stream->close();
  }
}

// Locks and looks up exactly as openCloseRaw does, so the difference between the two figures is
// what CreateFileA and CloseHandle cost beyond the plain open and close.
void openCloseLayer(benchmark::State& state) {
  BareRegistry& registry = bareRegistry(state.range(0));
  const std::vector<int> ids = registeredIds(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    HANDLE handle =
        registry.openStored(ids[i++ % kIdSetSize], [](const std::string& path) {
          return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS,
                             nullptr);
        });
    if (handle == INVALID_HANDLE_VALUE)
      state.SkipWithError("CreateFileA failed");
    CloseHandle(handle);
  }
}

void openCloseRaw(benchmark::State& state) {
  BareRegistry& registry = bareRegistry(state.range(0));
  const std::vector<int> ids = registeredIds(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    const int fd =
        registry.openStored(ids[i++ % kIdSetSize], [](const std::string& path) {
          return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        });
    if (fd < 0) state.SkipWithError("open failed");
    ::close(fd);
  }
}

// Names are made ahead of the timed loops, so that only the parsing is measured.
std::vector<std::string> namesOf(const std::vector<int>& ids) {
  std::vector<std::string> names;
  for (const int id : ids) names.push_back(nameOf(id));
  return names;
}

// The library is asked through a storage of the given size, while the sscanf side uses the size
// only to choose the ids in the names.
void idFromNameLibrary(benchmark::State& state) {
  const IBitmapStorage& storage = *libraryRegistry(state.range(0)).storage;
  const std::vector<std::string> names = namesOf(registeredIds(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(storage.idFromName(names[i++ % kIdSetSize]));
  }
}

// The name carries type code, width, height and then the id, so the id is the fourth number. The
// conversion count is not looked at: the name must have the format that nameOf writes.
int scanId(const std::string& name) {
  int numbers[7];
  char extension[9];
  std::sscanf(name.c_str(), kScanFormat, &numbers[0], &numbers[1], &numbers[2],
              &numbers[3], &numbers[4], &numbers[5], &numbers[6], extension);
  return numbers[3];
}

void idFromNameScan(benchmark::State& state) {
  const std::vector<std::string> names = namesOf(registeredIds(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(scanId(names[i++ % kIdSetSize]));
}

// --- Names -----------------------------------------------------------------

std::vector<BitmapStorageWin32::ItemInfo> items() {
  // The fixed seed gives the library and its baselines the same entries. Width and height run from
  // 0 to 19,999, so the names vary in their number of digits.
  std::vector<BitmapStorageWin32::ItemInfo> entries(kIdSetSize);
  std::uint32_t state = 777;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    BitmapStorageWin32::ItemInfo& entry = entries[i];
    entry.type = typeFor(i);
    entry.pixelWidth = static_cast<int>(nextRandom(state) % 20000);
    entry.pixelHeight = static_cast<int>(nextRandom(state) % 20000);
    entry.resolutionX = 600;
    // Entries 0 to 15 get 600, 16 to 31 get 300, and so on in turn; the sensitive flag changes
    // every 8 entries, so the two combine in all four ways.
    entry.resolutionY = (i & 16) != 0 ? 300 : 600;
    entry.sensitive = (i & 8) != 0;
  }
  return entries;
}

void toNameLibrary(benchmark::State& state) {
  const std::vector<BitmapStorageWin32::ItemInfo> entries = items();
  std::size_t i = 0;
  for (auto _ : state) {
    // The index also serves as the bitmap id, so ids run from 0 to 4,095.
    const std::size_t at = i++ % kIdSetSize;
    benchmark::DoNotOptimize(entries[at].toName(static_cast<int>(at)));
  }
}

// Leaves the text in the caller's buffer and returns its length, so that callers can measure the
// formatting with or without building a string.
int formatName(const BitmapStorageWin32::ItemInfo& entry, int bitmapId,
               char* buffer, std::size_t size) {
  const BitmapNameType& type = nameTypeOf(entry.type);
  return std::snprintf(buffer, size, kNameFormat, type.typeCode,
                       entry.pixelWidth, entry.pixelHeight, bitmapId,
                       entry.resolutionX, entry.resolutionY,
                       entry.sensitive ? 4 : 0, type.extension);
}

void toNameSnprintf(benchmark::State& state) {
  const std::vector<BitmapStorageWin32::ItemInfo> entries = items();
  char buffer[256];
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t at = i++ % kIdSetSize;
    benchmark::DoNotOptimize(
        formatName(entries[at], static_cast<int>(at), buffer, sizeof buffer));
    // Makes the compiler treat the buffer as read, so the characters have to be written and not
    // just the length computed.
    benchmark::ClobberMemory();
  }
}

// What toName hands back is a string; this is the bare cost of one.
void toNameSnprintfString(benchmark::State& state) {
  const std::vector<BitmapStorageWin32::ItemInfo> entries = items();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t at = i++ % kIdSetSize;
    char buffer[256];
    const int length =
        formatName(entries[at], static_cast<int>(at), buffer, sizeof buffer);
    // What this figure has above toNameSnprintf's is the cost of building and freeing the string.
    benchmark::DoNotOptimize(
        std::string(buffer, static_cast<std::size_t>(length)));
  }
}

// Formatted with snprintf and not with toName, so that both parsers read the same input and
// neither depends on the library's formatting.
std::vector<std::string> itemNames() {
  std::vector<std::string> names;
  const std::vector<BitmapStorageWin32::ItemInfo> entries = items();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    char buffer[256];
    formatName(entries[i], static_cast<int>(i), buffer, sizeof buffer);
    names.emplace_back(buffer);
  }
  return names;
}

void fromNameLibrary(benchmark::State& state) {
  const std::vector<std::string> names = itemNames();
  BitmapStorageWin32::ItemInfo entry;
  int bitmapId = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(entry.fromName(names[i++ % kIdSetSize], bitmapId));
    // The id comes back through a reference; this marks it as used, as the line above does for the
    // return value.
    benchmark::DoNotOptimize(bitmapId);
  }
}

void fromNameSscanf(benchmark::State& state) {
  const std::vector<std::string> names = itemNames();
  int numbers[7];
  char extension[9];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::sscanf(names[i++ % kIdSetSize].c_str(),
                                         kScanFormat, &numbers[0], &numbers[1],
                                         &numbers[2], &numbers[3], &numbers[4],
                                         &numbers[5], &numbers[6], extension));
    // Only the conversion count is consumed above, so this keeps the parsed numbers and the
    // extension from being treated as unused.
    benchmark::ClobberMemory();
  }
}

// Names have the form group/case/side, which the tables use to form pairs; "lib" is the library's
// side. The groups "Registry" and "Names" and the side "raw" are repeated in main and must match
// there.
void registerAll(const std::vector<std::int64_t>& sizes) {
  struct Sized {
    const char* name;
    void (*function)(benchmark::State&);
  };
  const Sized sized[] = {
      {"Registry/NewInfoRemove/lib", newInfoRemoveLibrary},
      {"Registry/NewInfoRemove/map", newInfoRemoveBare},
      {"Registry/OpenClose/lib", openCloseLibrary},
      {"Registry/OpenClose/layer", openCloseLayer},
      {"Registry/OpenClose/raw", openCloseRaw},
      {"Registry/IdFromName/lib", idFromNameLibrary},
      {"Registry/IdFromName/sscanf", idFromNameScan},
  };
  for (const Sized& entry : sized) {
    auto* registered = benchmark::RegisterBenchmark(entry.name, entry.function);
    // Each size becomes a run of its own and reaches the function as state.range(0). The name
    // benchmarks below get no argument, since they use no registry.
    for (const std::int64_t size : sizes) registered->Arg(size);
  }
  benchmark::RegisterBenchmark("Names/toName/lib", toNameLibrary);
  benchmark::RegisterBenchmark("Names/toName/snprintf", toNameSnprintf);
  benchmark::RegisterBenchmark("Names/toName/snprintf_string",
                               toNameSnprintfString);
  benchmark::RegisterBenchmark("Names/fromName/lib", fromNameLibrary);
  benchmark::RegisterBenchmark("Names/fromName/sscanf", fromNameSscanf);
}

}  // namespace
}  // namespace zeb_bench

int main(int argc, char** argv) {
  // The order matters: the flags are parsed first, because the sizes come from them, and the
  // benchmarks must be registered before run.
  zeb_bench::BenchmarkMain program(argc, argv);
  zeb_bench::registerAll(program.sizes("sizes", "1000,100000,1000000"));
  const int status = program.run(
      "Registry and names: library against a bare map, snprintf and sscanf",
      [](const zeb_bench::Figures& figures) {
        std::printf("## Registry, per call (median)\n\n");
        // A library time of 120 ns against 100 ns for the map gives 1.2, the limit. The plain open
        // and close are shown but not judged.
        zeb_bench::printRatioTable(figures, "Registry", 1.2, {"raw"});
        std::printf("## Registry, growth with the number of bitmaps\n\n");
        // From 1,000 to 1,000,000 bitmaps the logarithm doubles, so the library's time may grow to
        // 1.2 times 2, or 2.4 times.
        zeb_bench::printGrowthTable(figures, "Registry", 1.2);
        std::printf("## Names, per call (median)\n\n");
        // A limit of 0 prints the ratios without judging them.
        zeb_bench::printRatioTable(figures, "Names", 0);
      });
  // If no registry benchmark was selected, this call is the first one and creates the file just
  // before it is removed.
  std::remove(zeb_bench::storedPath().c_str());
  return status;
}
