// Stream input and output through the library against the platform's own
// file calls on the same files with the same chunks, in one run.
//
// A host writes and reads a bitmap through IBitmapStream from openBitmap;
// the baseline opens the same file by path and makes the raw calls
// (read/write on Linux, ReadFile/WriteFile on Windows). A pass on one bitmap
// is timed from the open to the close; a pass on several threads, each on
// its own bitmap, times the transfers only. The library and the baseline
// alternate in rounds (ab_harness.h). The read buffers are checked after
// every pass, outside the time, so that a failed call cannot pass for a
// fast one, and every file's size after the writes.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ab_harness.h"
#include "zeb_host/directory_file_manager.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "raw_file.h"

namespace zeb_bench {
namespace {

using kest::iface::zebi::BitmapInfo;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;

// An A4 page at 600 dpi, one byte per pixel: the largest single call a host
// makes for a gray page.
constexpr std::uint64_t kPageWidth = 4960;
constexpr std::uint64_t kPageHeight = 7016;
constexpr std::uint64_t kPageBytes = kPageWidth * kPageHeight;

constexpr double kStreamGoal = 0.97;

struct Options {
  std::uint64_t size = 256ull << 20;
  std::vector<std::uint64_t> chunks = {4ull << 10, 64ull << 10, 1ull << 20};
  bool page = true;
  std::vector<std::uint64_t> threads = {1, 2, 4, 8};
  std::uint64_t threadSize = 128ull << 20;
  std::uint64_t threadChunk = 64ull << 10;
  int runs = 8;
  // Passes on several threads suffer more from other load on the machine
  // (a thread that is not scheduled holds up the whole pass): more rounds.
  int threadRuns = 16;
  // Also run raw against raw, to show the method's own noise in this run.
  bool control = true;
  std::string dir;
};

void usage() {
  std::fprintf(stderr,
               "usage: zeb_bench_stream [--size=256M] [--chunks=4K,64K,1M]\n"
               "         [--page=yes|no] [--threads=1,2,4,8] "
               "[--thread-size=128M]\n"
               "         [--thread-chunk=64K] [--runs=8] [--thread-runs=16]\n"
               "         [--control=yes|no] [--dir=PATH]\n"
               "Sizes take the suffixes K, M and G (binary). --page adds one\n"
               "row whose chunk is a whole A4 600 dpi gray page (4960x7016\n"
               "bytes), as many pages as fit in --size. --threads=0 and\n"
               "--chunks=0 leave those parts out. --control runs the raw\n"
               "calls against themselves as well, to show the noise.\n"
               "An odd number of runs is rounded up.\n");
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const std::string value =
        equals == std::string::npos ? std::string() : arg.substr(equals + 1);
    bool ok = true;
    if (name == "--size") {
      ok = parseSize(value, options.size) && options.size > 0;
    } else if (name == "--chunks") {
      if (value == "0") {
        options.chunks.clear();
      } else {
        ok = parseList(value, options.chunks);
      }
    } else if (name == "--page") {
      ok = value == "yes" || value == "no";
      options.page = value == "yes";
    } else if (name == "--threads") {
      if (value == "0") {
        options.threads.clear();
      } else {
        ok = parseList(value, options.threads);
      }
    } else if (name == "--thread-size") {
      ok = parseSize(value, options.threadSize) && options.threadSize > 0;
    } else if (name == "--thread-chunk") {
      ok = parseSize(value, options.threadChunk) && options.threadChunk > 0;
    } else if (name == "--runs") {
      options.runs = std::atoi(value.c_str());
      ok = options.runs > 0;
    } else if (name == "--control") {
      ok = value == "yes" || value == "no";
      options.control = value == "yes";
    } else if (name == "--thread-runs") {
      options.threadRuns = std::atoi(value.c_str());
      ok = options.threadRuns > 0;
    } else if (name == "--dir") {
      options.dir = value;
      ok = !value.empty();
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "zeb_bench_stream: bad argument '%s'\n", argv[i]);
      usage();
      return false;
    }
  }
  // Transfers are 32-bit on the library's side.
  for (const std::uint64_t chunk : options.chunks) {
    if (chunk > 0x7FFFFFFF || chunk > options.size) {
      std::fprintf(stderr, "zeb_bench_stream: chunk %llu too large\n",
                   static_cast<unsigned long long>(chunk));
      return false;
    }
  }
  if (options.threadChunk > options.threadSize ||
      options.threadChunk > 0x7FFFFFFF) {
    std::fprintf(stderr, "zeb_bench_stream: thread chunk too large\n");
    return false;
  }
  return true;
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "zeb_bench_stream: %s\n", what.c_str());
  std::exit(1);
}

// A position-independent pattern, so that any chunk of a file written with
// a buffer reads back as that buffer.
std::vector<unsigned char> pattern(std::uint64_t size) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>((i * 31 + 7) % 251);
  }
  return bytes;
}

// One bitmap's transfer: `calls` calls of `chunk` bytes from the start of
// the file, in one direction.
struct Transfer {
  std::uint64_t chunk = 0;
  std::uint64_t calls = 0;
  bool write = false;
  std::uint64_t bytes() const { return chunk * calls; }
};

std::shared_ptr<IBitmapStream> libraryOpen(IBitmapStorage& storage,
                                           int bitmapId,
                                           const Transfer& transfer) {
  return storage.openBitmap(bitmapId, !transfer.write, transfer.write);
}

void libraryMove(IBitmapStream& stream, const Transfer& transfer,
                 unsigned char* buffer) {
  const int size = static_cast<int>(transfer.chunk);
  for (std::uint64_t call = 0; call < transfer.calls; ++call) {
    if (transfer.write) {
      stream.write(buffer, size);
    } else {
      stream.read(buffer, size);
    }
  }
}

void libraryTransfer(IBitmapStorage& storage, int bitmapId,
                     const Transfer& transfer, unsigned char* buffer) {
  const std::shared_ptr<IBitmapStream> stream =
      libraryOpen(storage, bitmapId, transfer);
  libraryMove(*stream, transfer, buffer);
  stream->close();
}

void rawOpen(RawFile& file, const std::string& path, const Transfer& transfer) {
  if (!file.open(path, transfer.write)) die(path + ": " + file.error());
}

void rawMove(RawFile& file, const Transfer& transfer, unsigned char* buffer) {
  const std::size_t size = static_cast<std::size_t>(transfer.chunk);
  for (std::uint64_t call = 0; call < transfer.calls; ++call) {
    const bool done =
        transfer.write ? file.write(buffer, size) : file.read(buffer, size);
    if (!done) die(file.error());
  }
}

void rawClose(RawFile& file) {
  if (!file.close()) die(file.error());
}

void rawTransfer(const std::string& path, const Transfer& transfer,
                 unsigned char* buffer) {
  RawFile file;
  rawOpen(file, path, transfer);
  rawMove(file, transfer, buffer);
  rawClose(file);
}

// A read that moved nothing, or the wrong bytes, must not count as fast.
void checkRead(const Transfer& transfer, const std::vector<unsigned char>& read,
               const std::vector<unsigned char>& expected, const char* who) {
  if (!transfer.write &&
      std::memcmp(read.data(), expected.data(),
                  static_cast<std::size_t>(transfer.chunk)) != 0) {
    die(std::string(who) + " read back other bytes than were written");
  }
}

// Releases the workers of a pass at once, so that the time covers the
// transfers and not the thread starts.
class StartGate {
 public:
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Runs one pass on `count` threads: each opens its file, waits for the
// others, moves its data and closes. Returns the seconds from the start
// until the last thread has moved its data: opening and closing stay out of
// the time, because the goal is about the input and output path (the
// library's open takes the storage lock by design; OpenClose in the
// registry benchmark measures it).
template <typename Open, typename Move, typename Close>
double timedOnThreads(std::size_t count, const Open& open, const Move& move,
                      const Close& close) {
  StartGate gate;
  std::atomic<std::size_t> ready{0};
  std::vector<double> ends(count, 0);
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      open(i);
      ++ready;
      gate.wait();
      move(i);
      ends[i] = now();
      close(i);
    });
  }
  while (ready.load() != count) std::this_thread::yield();
  const double start = now();
  gate.open();
  for (std::thread& thread : threads) thread.join();
  return *std::max_element(ends.begin(), ends.end()) - start;
}

double mibPerSecond(std::uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds
                     : 0;
}

class StreamBench {
 public:
  explicit StreamBench(Options options) : options_(std::move(options)) {}

  int run() {
    prepareDirectory();
    const MachineInfo machine = machineInfo();
    std::printf("# Stream I/O: library against raw calls\n\n");
    std::printf("date %s; %u cores; %s; %s\n", machine.date.c_str(),
                machine.cores, machine.compiler.c_str(),
                machine.platform.c_str());
    std::printf(
        "rounds of library and raw: %d, on threads %d (alternated, "
        "medians kept,\nratio = median of the rounds' ratios); files in "
        "%s\n\n",
        options_.runs + options_.runs % 2,
        options_.threadRuns + options_.threadRuns % 2, dir_.c_str());
    std::fflush(stdout);

    fileManager_ = zeb_host::DirectoryFileManager::open(dir_);
    if (fileManager_ == nullptr) die("cannot use " + dir_ + " as a store");
    storage_ = IBitmapStorage::GetStorage(fileManager_);

    bool allMet = true;
    if (!options_.chunks.empty() || options_.page) allMet &= runChunks();
    if (!options_.threads.empty()) allMet &= runThreads();

    removeFiles();
    std::printf("\n%s\n",
                allMet ? "all stream goals met" : "some stream goals MISSED");
    return 0;
  }

 private:
  void prepareDirectory() {
    std::error_code error;
    if (options_.dir.empty()) {
      const std::filesystem::path base =
          std::filesystem::temp_directory_path(error);
      if (error) die("no temporary directory: " + error.message());
      // Unique enough for runs that may overlap on one machine.
      const auto stamp = static_cast<long long>(now() * 1e9) ^
                         static_cast<long long>(std::random_device()());
      owned_ =
          base / ("zeb_bench_stream_" + std::to_string(stamp & 0xFFFFFFFFFFll));
      std::filesystem::create_directories(owned_, error);
      if (error) die(owned_.string() + ": " + error.message());
      dir_ = owned_.string();
    } else {
      std::filesystem::create_directories(options_.dir, error);
      dir_ = options_.dir;
    }
  }

  // Registers a bitmap through the library, which has the file manager
  // create its (empty) file; returns its id and the file's path.
  int newBitmap(std::uint64_t bytes, std::string& path) {
    const int bitmapId = nextBitmapId_++;
    BitmapInfo info;
    info.setBitmapId(bitmapId);
    info.setType(kest::iface::zebi::kBitmapTypeGray);
    info.setPixelWidth(static_cast<int>(kPageWidth));
    info.setPixelHeight(static_cast<int>(bytes / kPageWidth));
    info.setResolutionX(600);
    info.setResolutionY(600);
    storage_->newBitmap(info);
    // The newest file: the directory file manager gives out ids in
    // creation order and lists its files by id.
    const auto files = fileManager_->listFiles();
    path = files.empty() ? std::string()
                         : (std::filesystem::path(fileManager_->directory()) /
                            files.back().fileName)
                               .string();
    if (path.empty()) die("the file manager created no file in " + dir_);
    bitmaps_.push_back(bitmapId);
    return bitmapId;
  }

  void removeFiles() {
    for (const int bitmapId : bitmaps_) storage_->removeBitmap(bitmapId);
    bitmaps_.clear();
    if (!owned_.empty()) {
      std::error_code error;
      std::filesystem::remove_all(owned_, error);
    }
  }

  bool runChunks() {
    std::string path;
    const int bitmapId = newBitmap(options_.size, path);
    std::vector<std::uint64_t> chunks = options_.chunks;
    std::size_t pageRow = chunks.size();
    if (options_.page && options_.size >= kPageBytes)
      chunks.push_back(kPageBytes);

    Table table({"direction", "chunk", "calls", "library MiB/s", "raw MiB/s",
                 "ratio", "raw/raw control", "goal >= 0.97"});
    bool allMet = true;
    std::uint64_t fileBytes = 0;  // what the writes so far left in the file
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      const std::uint64_t chunk = chunks[i];
      const std::vector<unsigned char> written = pattern(chunk);
      std::vector<unsigned char> buffer = written;
      std::vector<unsigned char> read(static_cast<std::size_t>(chunk));
      // Writes first, so that the reads find what this chunk size wrote.
      for (const bool write : {true, false}) {
        Transfer transfer{chunk, options_.size / chunk, write};
        if (write) fileBytes = std::max(fileBytes, transfer.bytes());
        unsigned char* data = write ? buffer.data() : read.data();
        const TimedPass libraryPass = [&] {
          const double start = now();
          libraryTransfer(*storage_, bitmapId, transfer, data);
          const double seconds = now() - start;
          checkRead(transfer, read, written, "the library");
          return seconds;
        };
        const TimedPass rawPass = [&] {
          const double start = now();
          rawTransfer(path, transfer, data);
          const double seconds = now() - start;
          checkRead(transfer, read, written, "the raw calls");
          return seconds;
        };
        const AbResult result =
            runAlternated(options_.runs, libraryPass, rawPass);
        const double control =
            options_.control
                ? runAlternated(options_.runs, rawPass, rawPass).speedRatio
                : 0;
        const double library =
            mibPerSecond(transfer.bytes(), result.libraryMedian);
        const double raw =
            mibPerSecond(transfer.bytes(), result.baselineMedian);
        const double ratio = result.speedRatio;
        const bool met = ratio >= kStreamGoal;
        allMet &= met;
        table.add({write ? "write" : "read",
                   i == pageRow ? "page 4960x7016" : formatSize(chunk),
                   std::to_string(transfer.calls), fixed(library, 0),
                   fixed(raw, 0), fixed(ratio, 3),
                   options_.control ? fixed(control, 3) : "-",
                   met ? "met" : "MISSED"});
      }
      checkFileSize(path, fileBytes);
    }
    std::printf("## %s per pass, one bitmap\n\n%s\n",
                formatSize(options_.size).c_str(), table.str().c_str());
    std::fflush(stdout);
    return allMet;
  }

  void checkFileSize(const std::string& path, std::uint64_t expected) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size != expected) {
      die(path + " holds " + std::to_string(size) + " bytes, not " +
          std::to_string(expected) + ": a write failed");
    }
  }

  bool runThreads() {
    std::uint64_t most = 0;
    for (const std::uint64_t count : options_.threads)
      most = std::max(most, count);
    std::vector<int> ids;
    std::vector<std::string> paths;
    for (std::uint64_t i = 0; i < most; ++i) {
      std::string path;
      ids.push_back(newBitmap(options_.threadSize, path));
      paths.push_back(path);
    }
    const std::uint64_t chunk = options_.threadChunk;
    const std::vector<unsigned char> written = pattern(chunk);
    std::vector<std::vector<unsigned char>> buffers(
        static_cast<std::size_t>(most), written);

    Table table({"threads", "direction", "library MiB/s", "raw MiB/s", "ratio",
                 "library scaling", "raw scaling", "raw/raw control",
                 "goal >= 0.97"});
    bool allMet = true;
    for (const bool write : {true, false}) {
      double libraryOne = 0;
      double rawOne = 0;
      for (const std::uint64_t count : options_.threads) {
        const Transfer transfer{chunk, options_.threadSize / chunk, write};
        const std::size_t threads = static_cast<std::size_t>(count);
        const auto check = [&](const char* who) {
          if (write) return;
          for (std::size_t t = 0; t < threads; ++t) {
            checkRead(transfer, buffers[t], written, who);
          }
        };
        std::vector<std::shared_ptr<IBitmapStream>> streams(threads);
        std::vector<RawFile> files(threads);
        const TimedPass libraryPass = [&] {
          const double seconds = timedOnThreads(
              threads,
              [&](std::size_t t) {
                streams[t] = libraryOpen(*storage_, ids[t], transfer);
              },
              [&](std::size_t t) {
                libraryMove(*streams[t], transfer, buffers[t].data());
              },
              [&](std::size_t t) {
                streams[t]->close();
                streams[t].reset();
              });
          check("the library");
          return seconds;
        };
        const TimedPass rawPass = [&] {
          const double seconds = timedOnThreads(
              threads,
              [&](std::size_t t) { rawOpen(files[t], paths[t], transfer); },
              [&](std::size_t t) {
                rawMove(files[t], transfer, buffers[t].data());
              },
              [&](std::size_t t) { rawClose(files[t]); });
          check("the raw calls");
          return seconds;
        };
        const AbResult result =
            runAlternated(options_.threadRuns, libraryPass, rawPass);
        // The raw calls against themselves: what the method reads as a
        // difference where there is none, in this run, on this machine.
        const double control =
            options_.control
                ? runAlternated(options_.threadRuns, rawPass, rawPass)
                      .speedRatio
                : 0;
        const std::uint64_t bytes = transfer.bytes() * count;
        const double library = mibPerSecond(bytes, result.libraryMedian);
        const double raw = mibPerSecond(bytes, result.baselineMedian);
        if (libraryOne == 0) {
          libraryOne = library;
          rawOne = raw;
        }
        const double libraryScaling = libraryOne > 0 ? library / libraryOne : 0;
        const double rawScaling = rawOne > 0 ? raw / rawOne : 0;
        const double ratio = result.speedRatio;
        // Keeping 0.97 of raw at every thread count is scaling as raw does.
        const bool met = ratio >= kStreamGoal;
        allMet &= met;
        table.add({std::to_string(count), write ? "write" : "read",
                   fixed(library, 0), fixed(raw, 0), fixed(ratio, 3),
                   fixed(libraryScaling, 2), fixed(rawScaling, 2),
                   options_.control ? fixed(control, 3) : "-",
                   met ? "met" : "MISSED"});
      }
    }
    const std::uint64_t threadBytes = options_.threadSize / chunk * chunk;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      checkFileSize(paths[i], threadBytes);
    }
    std::printf(
        "## Threads, each on its own bitmap of %s in chunks of %s\n\n"
        "%s",
        formatSize(options_.threadSize).c_str(), formatSize(chunk).c_str(),
        table.str().c_str());
    std::fflush(stdout);
    return allMet;
  }

  Options options_;
  std::filesystem::path owned_;
  std::string dir_;
  std::shared_ptr<zeb_host::DirectoryFileManager> fileManager_;
  std::shared_ptr<IBitmapStorage> storage_;
  std::vector<int> bitmaps_;
  int nextBitmapId_ = 1;
};

}  // namespace
}  // namespace zeb_bench

int main(int argc, char** argv) {
  zeb_bench::Options options;
  if (!zeb_bench::parseOptions(argc, argv, options)) return 2;
  return zeb_bench::StreamBench(options).run();
}
