// Kills a writer process at random points while it writes bitmaps through
// streams, then recovers its store from the file names alone, as a host
// does after a crash: every write that completed before the kill must be in
// its file byte for byte, and every registered bitmap must come back under
// its name with its description. Seeded; ZEB_CRASH_SEED=<seed> replays a
// run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "crash_plan.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "recording_diagnostics.h"
#include "support/report_matchers.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_crash {
namespace {

namespace fs = std::filesystem;
using kest::tarnix::zeb::IBitmapStorage;

constexpr int kRounds = 6;

#if defined(_WIN32)
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

std::uint64_t runSeed() {
  if (const char* given = std::getenv("ZEB_CRASH_SEED")) {
    return std::strtoull(given, nullptr, 10);
  }
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// What the writer's lines say it completed.
struct Progress {
  std::vector<int> registered;      // in the order registered
  std::map<int, int> writtenBytes;  // bytes of completed writes, by id
  std::set<int> closed;
  bool done = false;
  std::size_t lines = 0;

  void add(const std::string& line) {
    ++lines;
    std::istringstream words(line);
    std::string step;
    int bitmapId = 0;
    words >> step;
    if (step == kDoneLine) {
      done = true;
      return;
    }
    words >> bitmapId;
    if (step == "registered") {
      registered.push_back(bitmapId);
    } else if (step == "wrote") {
      words >> writtenBytes[bitmapId];
    } else if (step == "closed") {
      closed.insert(bitmapId);
    } else {
      ADD_FAILURE() << "unexpected line from the writer: " << line;
    }
  }
};

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }

  // Runs one writer over a new store and kills it once it has printed
  // `killAfter` lines. Returns what it reported as completed.
  Progress runAndKill(const fs::path& store, std::uint64_t seed,
                      std::size_t killAfter) {
    const fs::path errors = store.string() + "_stderr.txt";
    std::string error;
    const std::unique_ptr<ChildProcess> writer = ChildProcess::start(
        programFolder() + kSeparator + ZEB_CRASH_WRITER_NAME,
        {store.string(), std::to_string(seed)}, errors.string(), &error);
    Progress progress;
    if (!writer) {
      ADD_FAILURE() << error;
      return progress;
    }
    std::string line;
    while (progress.lines < killAfter && writer->readLine(line)) {
      progress.add(line);
    }
    writer->kill();
    // What it printed before it died still counts.
    while (writer->readLine(line)) progress.add(line);
    const bool exitedByItself = writer->wait();
    if (!progress.done) {
      EXPECT_FALSE(exitedByItself) << "the writer ended without finishing";
    }
    // Neither a report of the library nor a sanitizer's finding.
    EXPECT_EQ(zeb_test::readWholeFile(errors), "");
    return progress;
  }

  // Recovers `store` with a new storage and checks it against the plan of
  // `seed` and what the writer completed.
  void expectRecovered(const fs::path& store, std::uint64_t seed,
                       const Progress& progress) {
    const std::vector<PlannedBitmap> plan = planFor(seed);
    zeb_host::FileManagerError error;
    const std::shared_ptr<zeb_host::DirectoryFileManager> files =
        zeb_host::DirectoryFileManager::open(store.string(), &error);
    ASSERT_TRUE(files) << error.message;
    const std::shared_ptr<IBitmapStorage> storage =
        IBitmapStorage::GetStorage(files);

    zeb_test::clearRecordedCalls();
    std::set<int> recovered;
    for (const auto& entry : files->listFiles()) {
      EXPECT_TRUE(recovered.insert(storage->idFromName(entry.fileName)).second)
          << entry.fileName;
      storage->bitmapRecovered(entry.fileName, entry.fileId);
    }
    // Every name parsed (a refused one is reported) and none came twice.
    zeb_test::expectNoReports();

    // Registered in the plan's order; of the bitmaps not registered, only
    // the next one may have its file already (killed inside newBitmap).
    const std::size_t registered = progress.registered.size();
    ASSERT_LE(registered, plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const int bitmapId = plan[i].bitmapId;
      if (i < registered) {
        EXPECT_EQ(progress.registered[i], bitmapId);
        EXPECT_EQ(recovered.count(bitmapId), 1u) << "lost bitmap " << bitmapId;
      } else if (i > registered) {
        EXPECT_EQ(recovered.count(bitmapId), 0u) << "bitmap " << bitmapId;
      }
    }
    EXPECT_LE(recovered.size(), registered + 1);

    for (const PlannedBitmap& bitmap : plan) {
      if (recovered.count(bitmap.bitmapId) == 0) continue;
      SCOPED_TRACE("bitmap " + std::to_string(bitmap.bitmapId));
      kest::iface::zebi::BitmapInfo info;
      info.setBitmapId(bitmap.bitmapId);
      storage->getBitmapInfo(info);
      EXPECT_EQ(info.getType(), bitmap.type);
      EXPECT_EQ(info.getPixelWidth(), bitmap.pixelWidth);
      EXPECT_EQ(info.getPixelHeight(), bitmap.pixelHeight);
      EXPECT_EQ(info.getResolutionX(), bitmap.resolutionX);
      EXPECT_EQ(info.getResolutionY(), bitmap.resolutionY);
      EXPECT_EQ(info.getSensitive(), bitmap.sensitive);

      // The file holds at least every completed write, and nothing but the
      // planned bytes: a write cut short by the kill leaves a prefix.
      const auto written = progress.writtenBytes.find(bitmap.bitmapId);
      const int completed =
          written == progress.writtenBytes.end() ? 0 : written->second;
      const std::shared_ptr<kest::tarnix::zeb::IBitmapStream> stream =
          storage->openBitmap(bitmap.bitmapId, true, false);
      const int size = stream->size();
      EXPECT_GE(size, completed);
      EXPECT_LE(size, bitmap.totalSize());
      if (progress.closed.count(bitmap.bitmapId) != 0) {
        EXPECT_EQ(size, bitmap.totalSize());
      }
      if (size > 0 && size <= bitmap.totalSize()) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        stream->read(bytes.data(), size);
        EXPECT_TRUE(bytes == contentOf(seed, bitmap.bitmapId, size))
            << "the file's bytes differ from what was written";
      }
      stream->close();
    }
    zeb_test::expectNoReports();
  }

  zeb_test::ScratchDirectory root_{"zeb-crash"};
};

TEST_F(CrashTest, EveryCompletedWriteSurvivesAKilledWriter) {
  const std::uint64_t seed = runSeed();
  std::printf("crash test seed %llu (ZEB_CRASH_SEED=%llu replays it)\n",
              static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  RecordProperty("seed", std::to_string(seed));
  std::mt19937_64 numbers(seed);
  int interrupted = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::uint64_t roundSeed = numbers();
    std::size_t lines = 1;
    for (const PlannedBitmap& bitmap : planFor(roundSeed)) {
      lines += 2 + bitmap.writes.size();
    }
    // Anywhere in the first three quarters, so the kill lands while the
    // writer is still at work.
    const std::size_t killAfter = 1 + numbers() % (lines * 3 / 4);
    SCOPED_TRACE("round " + std::to_string(round) + ", writer seed " +
                 std::to_string(roundSeed) + ", killed after line " +
                 std::to_string(killAfter));
    const fs::path store = root_.path() / ("store" + std::to_string(round));
    fs::create_directories(store);
    const Progress progress = runAndKill(store, roundSeed, killAfter);
    std::printf(
        "round %d: kill sent after line %lu of %lu; the writer had "
        "printed %lu lines%s\n",
        round, static_cast<unsigned long>(killAfter),
        static_cast<unsigned long>(lines),
        static_cast<unsigned long>(progress.lines),
        progress.done ? " and finished" : "");
    if (!progress.done) ++interrupted;
    expectRecovered(store, roundSeed, progress);
    if (HasFatalFailure()) return;
  }
  // Otherwise no kill came while the writer was at work and nothing was
  // shown.
  EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace zeb_crash
