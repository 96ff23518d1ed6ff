// What the C interface costs against the C++ interface it wraps, in one run.
//
// Streams: the same bitmap file, written and read in the same chunks,
// through zeb_stream_* (C) and through IBitmapStream (C++); each pass is
// timed from the open to the close. Registry: the same calls (register,
// describe, give the type, remove) on storages over a file manager that
// does nothing, through the C functions with a C file manager and through
// IBitmapStorage with a C++ one. C and C++ alternate in rounds
// (ab_harness.h). Read buffers and the file's size are checked outside the
// time, and every call's status, so that a failed call cannot pass for a
// fast one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ab_harness.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "kest/tarnix/zeb/zeb_storage_c.h"
#include "null_file_manager.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_bench {
namespace {

using kest::iface::zebi::BitmapInfo;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;

// The two goals point opposite ways: a stream passes at or above its figure, the registry at or
// below, because runRegistry inverts speedRatio into a cost. The table headings repeat both
// numbers as text, so a change here needs the same change there.
constexpr double kStreamGoal = 0.98;    // C throughput / C++ throughput
constexpr double kRegistryGoal = 1.10;  // C time / C++ time
constexpr int kBitmapId = 1;

// The size also becomes the pixel width of a one-row bitmap and the offsets of a seek that takes
// an int, and the bitmap count becomes an int id. parseOptions therefore keeps both within the int
// range.
struct Options {
  std::uint64_t size = 64ull << 20;
  std::vector<std::uint64_t> chunks = {4ull << 10, 64ull << 10, 1ull << 20};
  int runs = 8;
  std::uint64_t bitmaps = 10000;
  std::string dir;
};

// Ends the process with status 1 from any depth, which lets the timed passes and callbacks fail
// without an error path of their own. Bad options give status 2 instead, from main.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "zeb_bench_c_path: %s\n", what.c_str());
  std::exit(1);
}

// Used inside the timed C passes too: on success it costs one comparison, and the report is
// fetched only after a failure. The message falls back to the status name alone when no report can
// be had.
void check(zeb_status status, const char* what) {
  if (status != ZEB_OK) {
    zeb_report report = ZEB_REPORT_INIT;
    const bool told = zeb_last_report(0, &report) == ZEB_OK;
    die(std::string(what) + ": " + zeb_status_name(status) +
        (told ? std::string(" (") + report.message + ")" : std::string()));
  }
}

// Takes only arguments of the form name=value and stops at the first bad one. An argument without
// '=' keeps its whole text as the name and gets an empty value, which the checks below then
// refuse.
bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const std::string value =
        equals == std::string::npos ? std::string() : arg.substr(equals + 1);
    bool ok = true;
    if (name == "--size") {
      ok = parseSize(value, options.size) && options.size > 0 &&
           options.size <= 0x7FFFFFFF;
    } else if (name == "--chunks") {
      ok = parseList(value, options.chunks);
    } else if (name == "--runs") {
      // atoi gives 0 for text that does not start with a number, so the test for a positive count
      // also turns away an empty or non-numeric value.
      options.runs = std::atoi(value.c_str());
      ok = options.runs > 0;
    } else if (name == "--bitmaps") {
      // Read by parseSize, so a suffix is binary here as well: 10K means 10240 bitmaps.
      ok = parseSize(value, options.bitmaps) && options.bitmaps > 0 &&
           options.bitmaps < 0x7FFFFFFF;
    } else if (name == "--dir") {
      options.dir = value;
      ok = !value.empty();
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr,
                   "zeb_bench_c_path: bad argument '%s'\n"
                   "usage: zeb_bench_c_path [--size=64M] [--chunks=4K,64K,1M]\n"
                   "         [--runs=8] [--bitmaps=10000] [--dir=PATH]\n",
                   argv[i]);
      return false;
    }
  }
  // Checked after the loop, so that --size and --chunks may come in either order. A chunk of 0
  // would divide by zero in runStreams, and one larger than the size would give a count of 0 and a
  // pass that moves nothing.
  for (const std::uint64_t chunk : options.chunks) {
    if (chunk == 0 || chunk > options.size) {
      std::fprintf(stderr, "zeb_bench_c_path: chunk %llu not within the size\n",
                   static_cast<unsigned long long>(chunk));
      return false;
    }
  }
  return true;
}

enum class Direction { kWrite, kRead, kSeekAndRead };

const char* directionName(Direction direction) {
  switch (direction) {
    case Direction::kWrite:
      return "write";
    case Direction::kRead:
      return "read";
    case Direction::kSeekAndRead:
      return "seek + read";
  }
  return "?";
}

// Where the `i`th of `count` chunks is read when seeking: every chunk once,
// in an order that jumps (an odd stride over a power of two visits each;
// over other counts it repeats some, the same for both paths).
std::int64_t scattered(std::uint64_t i, std::uint64_t count,
                       std::uint64_t chunk) {
  // The remainder is taken before the multiplication by the chunk, so the offset stays below count
  // * chunk. With 64 chunks of 1 MiB the stride 7919 leaves 47, so the visits go to 0, 47, 30 and
  // 13 MiB. The count must not be 0.
  return static_cast<std::int64_t>((i * 7919u) % count * chunk);
}

// Each round's baseline time over library time, in increasing order.
std::vector<double> roundRatios(const AbResult& result) {
  std::vector<double> ratios;
  // Index i is the same round on both sides, as each round adds one pass to each list. A round
  // whose library time is 0 is left out, since it has no ratio.
  for (std::size_t i = 0; i < result.library.size(); ++i) {
    if (result.library[i] > 0) {
      ratios.push_back(result.baseline[i] / result.library[i]);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  // The caller takes front() and back() as the smallest and largest ratio, so the list must never
  // be empty.
  if (ratios.empty()) ratios.push_back(0);
  return ratios;
}

double mibPerSecond(std::uint64_t bytes, double seconds) {
  // For example, 67108864 bytes in 0.032 s are 64 MiB / 0.032 = 2000 MiB/s. A time of 0 gives 0
  // and not a division by zero.
  return seconds > 0 ? static_cast<double>(bytes) / (1 << 20) / seconds : 0;
}

// A C file manager that does nothing, as NullFileManager does for C++.
struct NullCallbacks {
  // The user pointer is runRegistry's lastFileId. Counting up before the assignment makes the
  // first id 1, as in NullFileManager, so both storages are given the same sequence of file ids.
  static std::int32_t create(void* user, const char*, std::int32_t* fileId) {
    *fileId = ++*static_cast<std::int32_t*>(user);
    return 0;
  }
  static std::int32_t open(void*, std::int32_t, std::int32_t, zeb_path_out*) {
    return 0;
  }
  static std::int32_t close(void*, std::int32_t, std::int32_t) { return 0; }
  static std::int32_t remove(void*, std::int32_t) { return 0; }
  static std::int32_t removeMany(void*, const std::int32_t*, std::int64_t) {
    return 0;
  }
};

// Runs the two halves one after the other. Each half builds its own pair of storages, one C and
// one C++, and hands runAlternated two closures that do the same work on them, C as the library
// and C++ as the baseline.
class CPathBench {
 public:
  explicit CPathBench(Options options) : options_(std::move(options)) {}

  // A missed goal shows only in the printed text: the return value is 0 whenever both halves ran
  // to their end.
  int run() {
    prepareDirectory();
    const MachineInfo machine = machineInfo();
    std::printf(
        "# The C interface against the C++ interface\n\n"
        "%s, %u cores, %s, %s\n"
        "rounds of C and C++: %d (alternated, medians kept, ratio = "
        "median of the rounds' ratios)\n\n",
        machine.date.c_str(), machine.cores, machine.compiler.c_str(),
        machine.platform.c_str(), options_.runs + options_.runs % 2);
    // Both results are stored before they are combined, so that a miss in the streams does not
    // skip the registry.
    const bool streamsMet = runStreams();
    const bool registryMet = runRegistry();
    // The overload with an error code does not throw for a failed removal, so a leftover folder
    // cannot cost the verdict. A folder given with --dir never gets into owned_ and is not
    // deleted.
    std::error_code ignored;
    if (!owned_.empty()) std::filesystem::remove_all(owned_, ignored);
    std::printf("\n%s\n", streamsMet && registryMet
                              ? "all C path goals met"
                              : "some C path goals MISSED");
    return 0;
  }

 private:
  void prepareDirectory() {
    if (options_.dir.empty()) {
      // A folder of its own, also when several runs share the machine.
      const std::filesystem::path base = std::filesystem::temp_directory_path();
      unsigned attempt = 0;
      // create_directory tests and creates in one step and returns false when the directory
      // already exists. Two runs started together thus end up with different numbers, 0 and 1 for
      // instance.
      do {
        owned_ = base / ("zeb-bench-c-path-" + std::to_string(attempt++));
      } while (!std::filesystem::create_directory(owned_));
      options_.dir = owned_.string();
    }
  }

  // The one bitmap, registered in a C++ storage and recovered from the
  // folder in a C one, so that both open the same file.
  bool runStreams() {
    auto files = zeb_host::DirectoryFileManager::open(options_.dir);
    if (files == nullptr) die("cannot use " + options_.dir);
    std::shared_ptr<IBitmapStorage> cxx = IBitmapStorage::GetStorage(files);
    BitmapInfo info;
    info.setBitmapId(kBitmapId);
    info.setType(kest::iface::zebi::kBitmapTypeGray);
    info.setPixelWidth(static_cast<int>(options_.size));
    info.setPixelHeight(1);
    info.setResolutionX(300);
    info.setResolutionY(300);
    // This has to come before the C storage lists the folder, since the listing is how the C side
    // learns of the bitmap.
    cxx->newBitmap(info);

    zeb_storage* c = nullptr;
    check(zeb_storage_open_directory(options_.dir.c_str(), &c),
          "open the folder");
    // The storage is passed twice, as the one to list and as the user pointer, because a lambda
    // used as a C function pointer cannot capture it.
    check(zeb_storage_list_files(
              c,
              [](void* user, std::int32_t fileId,
                 const char* name) -> std::int32_t {
                return zeb_storage_bitmap_recovered(
                           static_cast<zeb_storage*>(user), name, fileId) ==
                               ZEB_OK
                           ? 0
                           : 1;
              },
              c),
          "recover");

    Table table({"chunk", "direction", "C MiB/s", "C++ MiB/s", "ratio min",
                 "ratio median", "ratio max", "C++/C++ control",
                 "goal >= 0.98"});
    bool allMet = true;
    for (const std::uint64_t chunk : options_.chunks) {
      // Whole chunks only: a size of 100 with chunks of 30 gives 3 chunks and 90 bytes. The
      // throughput and the size check use count * chunk for that reason, not the size asked for.
      const std::uint64_t count = options_.size / chunk;
      std::vector<unsigned char> written(static_cast<std::size_t>(chunk));
      for (std::size_t i = 0; i < written.size(); ++i) {
        // Every chunk in the file holds these same bytes, so a read at any multiple of the chunk
        // size must return them, whatever order the seeks take. The factor is odd, so 256
        // neighbouring bytes are all different: 0, 131, 6, 137 and so on for a 4096-byte chunk.
        written[i] = static_cast<unsigned char>(i * 131 + chunk);
      }
      std::vector<unsigned char> buffer(written.size());
      // Writing must come first: it puts this chunk size's pattern into the file, and the two read
      // directions compare against it.
      for (const Direction direction :
           {Direction::kWrite, Direction::kRead, Direction::kSeekAndRead}) {
        const bool write = direction == Direction::kWrite;
        const bool seeking = direction == Direction::kSeekAndRead;
        // Compares the buffer as the last read of the pass left it, since each read overwrites the
        // one before. It runs after the duration is taken.
        const auto verify = [&](const char* who) {
          if (!write && buffer != written)
            die(std::string(who) + " read wrong bytes");
        };
        const TimedPass cPass = [&] {
          // Clears what the previous pass read, so that a read which delivers nothing cannot pass
          // verify on old bytes. This happens before the clock starts.
          std::fill(buffer.begin(), buffer.end(), 0);
          const double start = now();
          zeb_stream* stream = nullptr;
          check(zeb_storage_open_bitmap(c, kBitmapId, write ? 0 : 1,
                                        write ? 1 : 0, &stream),
                "open");
          for (std::uint64_t i = 0; i < count; ++i) {
            if (seeking) {
              check(zeb_stream_seek(stream, scattered(i, count, chunk)),
                    "seek");
            }
            check(write ? zeb_stream_write(stream, written.data(),
                                           static_cast<std::int64_t>(chunk))
                        : zeb_stream_read(stream, buffer.data(),
                                          static_cast<std::int64_t>(chunk)),
                  "transfer");
          }
          check(zeb_stream_close(stream), "close");
          // The close counts towards the time and the release does not; the C++ pass draws the
          // same line between close() and reset(). Moving either call on one side only would skew
          // the ratio.
          const double seconds = now() - start;
          zeb_stream_release(stream);
          verify("the C path");
          return seconds;
        };
        const TimedPass cxxPass = [&] {
          std::fill(buffer.begin(), buffer.end(), 0);
          const double start = now();
          std::shared_ptr<IBitmapStream> stream =
              cxx->openBitmap(kBitmapId, !write, write);
          for (std::uint64_t i = 0; i < count; ++i) {
            if (seeking) {
              // The narrowing keeps the value, as the offset is below the size that parseOptions
              // limits to 0x7FFFFFFF.
              stream->seek(static_cast<int>(scattered(i, count, chunk)));
            }
            if (write) {
              stream->write(written.data(), static_cast<int>(chunk));
            } else {
              stream->read(buffer.data(), static_cast<int>(chunk));
            }
          }
          stream->close();
          const double seconds = now() - start;
          stream.reset();
          verify("the C++ path");
          return seconds;
        };
        const AbResult result = runAlternated(options_.runs, cPass, cxxPass);
        // The C++ path against itself: what the method reads as a
        // difference where there is none, in this run, on this machine.
        const double control =
            runAlternated(options_.runs, cxxPass, cxxPass).speedRatio;
        const double ratio = result.speedRatio;
        // Both sides move the same bytes, so C++ time over C time is also C throughput over C++
        // throughput. 100 ms for C++ and 102 ms for C give 0.980 and meet the goal; 103 ms give
        // 0.971 and miss it.
        const bool met = ratio >= kStreamGoal;
        allMet &= met;
        const std::uint64_t bytes = count * chunk;
        const std::vector<double> ratios = roundRatios(result);
        table.add({formatSize(chunk), directionName(direction),
                   fixed(mibPerSecond(bytes, result.libraryMedian), 0),
                   fixed(mibPerSecond(bytes, result.baselineMedian), 0),
                   fixed(ratios.front(), 3), fixed(ratio, 3),
                   fixed(ratios.back(), 3), fixed(control, 3),
                   met ? "met" : "MISSED"});
      }
      std::int64_t size = 0;
      zeb_stream* stream = nullptr;
      check(zeb_storage_open_bitmap(c, kBitmapId, 0, 0, &stream),
            "open for size");
      check(zeb_stream_size(stream, &size), "size");
      zeb_stream_release(stream);
      // Only a shorter file is an error: an earlier chunk size may have written further than this
      // one, when this one does not divide the size evenly.
      if (static_cast<std::uint64_t>(size) < count * chunk)
        die("the file is short");
    }
    // What the boundary itself costs a call, without input or output: a
    // stream's isOpen, many times.
    constexpr int kCalls = 1 << 20;
    zeb_stream* cStream = nullptr;
    check(zeb_storage_open_bitmap(c, kBitmapId, 0, 0, &cStream), "open to ask");
    std::shared_ptr<IBitmapStream> cxxStream =
        cxx->openBitmap(kBitmapId, false, false);
    // These sums run over all passes, the untimed ones included, and both sides make equally many.
    // They must therefore match, and a sum of 0 would mean that the streams were never open. Using
    // the answers also keeps the loops from being optimized away.
    std::int64_t openC = 0;
    std::int64_t openCxx = 0;
    const AbResult calls = runAlternated(
        options_.runs,
        [&] {
          const double start = now();
          for (int i = 0; i < kCalls; ++i) {
            std::int32_t open = 0;
            zeb_stream_is_open(cStream, &open);
            openC += open;
          }
          return now() - start;
        },
        [&] {
          const double start = now();
          for (int i = 0; i < kCalls; ++i)
            openCxx += cxxStream->isOpen() ? 1 : 0;
          return now() - start;
        });
    if (openC != openCxx || openC == 0) die("the two paths disagree on isOpen");
    zeb_stream_release(cStream);
    // Both streams are let go before the bitmap they were opened on is removed.
    cxxStream.reset();

    cxx->removeBitmap(kBitmapId);
    zeb_storage_release(c);
    std::printf(
        "## Streams: one bitmap of %s, C and C++ on the same file\n\n%s\n",
        formatSize(options_.size).c_str(), table.str().c_str());
    std::printf(
        "A call without input or output (a stream's isOpen): C %s ns, "
        "C++ %s ns\n\n",
        fixed(calls.libraryMedian / kCalls * 1e9, 1).c_str(),
        fixed(calls.baselineMedian / kCalls * 1e9, 1).c_str());
    return allMet;
  }

  bool runRegistry() {
    const int bitmaps = static_cast<int>(options_.bitmaps);
    std::shared_ptr<IBitmapStorage> cxx =
        IBitmapStorage::GetStorage(std::make_shared<NullFileManager>());
    // The C storage reaches this variable through the callbacks' user pointer, so it has to
    // outlive the storage, which is released further down in this function.
    std::int32_t lastFileId = 0;
    const zeb_file_manager callbacks = {
        sizeof(zeb_file_manager),   &lastFileId,
        &NullCallbacks::create,     &NullCallbacks::open,
        &NullCallbacks::close,      &NullCallbacks::remove,
        &NullCallbacks::removeMany, nullptr};
    zeb_storage* c = nullptr;
    check(zeb_storage_create(&callbacks, &c), "create");

    std::int64_t checksumC = 0;
    std::int64_t checksumCxx = 0;
    const TimedPass cPass = [&] {
      // Reset in each pass, so the comparison after the rounds sees the sum of the last pass of
      // each side and not a total.
      checksumC = 0;
      const double start = now();
      for (int id = 0; id < bitmaps; ++id) {
        // Filled by position, so the values must follow the field order of zeb_bitmap_info. They
        // have to stay equal to what the setters in cxxPass give, or the two sides register
        // different bitmaps.
        const zeb_bitmap_info info = {sizeof(zeb_bitmap_info),
                                      id,
                                      ZEB_BITMAP_GRAY,
                                      64,
                                      32,
                                      300,
                                      300,
                                      0,
                                      0,
                                      0,
                                      0};
        check(zeb_storage_new_bitmap(c, &info), "new");
      }
      for (int id = 0; id < bitmaps; ++id) {
        // Only the id goes in; the width added to the checksum has to come back from the storage.
        zeb_bitmap_info info = ZEB_BITMAP_INFO_INIT;
        info.bitmap_id = id;
        check(zeb_storage_get_bitmap_info(c, &info), "describe");
        std::int32_t type = 0;
        check(zeb_storage_get_bitmap_type(c, id, &type), "type");
        checksumC += info.pixel_width + type;
      }
      // Leaves the storage empty again, so that the next pass can register the same ids from 0 on.
      for (int id = 0; id < bitmaps; ++id) {
        check(zeb_storage_remove_bitmap(c, id), "remove");
      }
      return now() - start;
    };
    const TimedPass cxxPass = [&] {
      checksumCxx = 0;
      const double start = now();
      for (int id = 0; id < bitmaps; ++id) {
        BitmapInfo info;
        info.setBitmapId(id);
        info.setType(kest::iface::zebi::kBitmapTypeGray);
        info.setPixelWidth(64);
        info.setPixelHeight(32);
        info.setResolutionX(300);
        info.setResolutionY(300);
        cxx->newBitmap(info);
      }
      for (int id = 0; id < bitmaps; ++id) {
        BitmapInfo info;
        info.setBitmapId(id);
        cxx->getBitmapInfo(info);
        checksumCxx += info.getPixelWidth() + cxx->getBitmapType(id);
      }
      for (int id = 0; id < bitmaps; ++id) cxx->removeBitmap(id);
      return now() - start;
    };
    const AbResult result = runAlternated(options_.runs, cPass, cxxPass);
    // Each bitmap adds its width of 64 and a type value of 3, hence 67: 10000 bitmaps must give
    // 670000. The fixed total also catches both paths being wrong in the same way.
    if (checksumC != checksumCxx || checksumC != std::int64_t{67} * bitmaps) {
      die("the two paths described different bitmaps");
    }
    zeb_storage_release(c);
    // Four calls for each bitmap: register, describe, type and remove. A median of 4 ms over 10000
    // bitmaps is thus 100 ns a call.
    const double calls = 4.0 * bitmaps;
    // Turns the ratio into C time over C++ time: 0.95 becomes 1.053 and meets the goal, 0.80
    // becomes 1.25 and misses it. A ratio of 0 gives a cost of 0, which the next line must not
    // take for a pass.
    const double cost = result.speedRatio > 0 ? 1 / result.speedRatio : 0;
    const bool met = cost > 0 && cost <= kRegistryGoal;
    Table table(
        {"bitmaps", "C ns/call", "C++ ns/call", "C / C++", "goal <= 1.10"});
    table.add({std::to_string(bitmaps),
               fixed(result.libraryMedian / calls * 1e9, 1),
               fixed(result.baselineMedian / calls * 1e9, 1), fixed(cost, 3),
               met ? "met" : "MISSED"});
    std::printf(
        "## Registry: register, describe, type and remove each bitmap\n\n%s",
        table.str().c_str());
    return met;
  }

  // Not a plain copy of the command line: prepareDirectory fills in dir when none was given, and
  // runStreams relies on it.
  Options options_;
  std::filesystem::path owned_;
};

}  // namespace
}  // namespace zeb_bench

int main(int argc, char** argv) {
  zeb_bench::Options options;
  if (!zeb_bench::parseOptions(argc, argv, options)) return 2;
  return zeb_bench::CPathBench(options).run();
}
