// Where a C host's reports go: to a sink of its own, once each, after the
// call's work and before the call returns; with the printed copy on
// standard error kept or silenced; and with the thread's record the same
// either way. Also what a nested call's record is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "c_test_support.h"
#include "kest/tarnix/zeb/zeb_storage_c.h"

namespace {

using ::testing::ElementsAre;
using zeb_c_test::Answer;
using zeb_c_test::cReport;
using zeb_c_test::DiagnosticsWatch;
using zeb_c_test::FolderCallbacks;
using zeb_c_test::grayBitmap;
using zeb_c_test::lastReports;
using zeb_c_test::SeenReport;

constexpr int kLineInvalidArgument = 10;

// What reaches file descriptor 2 (of this process and its libraries) while
// it lives, until take().
class StderrCapture {
 public:
  StderrCapture() { ::testing::internal::CaptureStderr(); }
  ~StderrCapture() {
    if (!taken_) take();
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string take() {
    taken_ = true;
    return ::testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

SeenReport notFound(int32_t id) {
  return SeenReport{"Bitmap not found [bitmap=" + std::to_string(id) + "]",
                    zeb_c_test::kStorageFile, 366,
                    "kest::tarnix::zeb::BitmapStorageWin32::findId", "ZEB"};
}

// What a sink was handed, and what the thread's record said at that time.
struct Sunk {
  std::vector<SeenReport> reports;
  std::vector<int32_t> countsSeen;  // zeb_last_report_count() in the sink
  std::vector<uint32_t> sizes;

  static void sink(void* user, const zeb_report* report) {
    auto* self = static_cast<Sunk*>(user);
    self->reports.push_back(SeenReport{report->message, report->source_file,
                                       report->line, report->function,
                                       report->component});
    self->countsSeen.push_back(zeb_last_report_count());
    self->sizes.push_back(report->struct_size);
  }
};

class CReportSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const zeb_file_manager manager = files.callbacks();
    ASSERT_EQ(zeb_storage_create(&manager, &storage), ZEB_OK);
  }
  void TearDown() override {
    // The setting is the process's: every test leaves the default.
    EXPECT_EQ(zeb_set_report_sink(nullptr, nullptr, ZEB_REPORTS_PRINTED),
              ZEB_OK);
    zeb_storage_release(storage);
  }

  zeb_test::ScratchDirectory folder{"zeb-c-report-sink"};
  FolderCallbacks files{folder};
  zeb_storage* storage = nullptr;
  DiagnosticsWatch watch;
};

TEST_F(CReportSinkTest, EachReportGoesToTheSinkOnceAndTheRecordStays) {
  const struct {
    const char* what;
    int32_t flags;
    bool printed;
  } cases[] = {
      {"with the printed copy", ZEB_REPORTS_PRINTED, true},
      {"silenced", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sunk sunk;
    ASSERT_EQ(zeb_set_report_sink(&Sunk::sink, &sunk, c.flags), ZEB_OK);
    const int32_t missing[] = {40, 41};
    StderrCapture printed;
    EXPECT_EQ(zeb_storage_remove_bitmaps(storage, missing, 2), ZEB_REPORTED);
    int32_t type = 0;
    EXPECT_EQ(zeb_storage_get_bitmap_type(nullptr, 1, &type),
              ZEB_INVALID_ARGUMENT);
    const std::string text = printed.take();
    const SeenReport refused =
        cReport(kLineInvalidArgument, "zeb_storage_get_bitmap_type",
                "Invalid argument [storage is NULL]");
    // The record is the latest call's, as without a sink.
    EXPECT_THAT(lastReports(), ElementsAre(refused));
    EXPECT_THAT(sunk.reports, ElementsAre(notFound(40), notFound(41), refused));
    // Handed over while the call's record is complete.
    EXPECT_THAT(sunk.countsSeen, ElementsAre(2, 2, 1));
    EXPECT_THAT(sunk.sizes, ::testing::Each(sizeof(zeb_report)));
    // The diagnostics library is told either way.
    EXPECT_THAT(watch.take(), ElementsAre(notFound(40), notFound(41), refused));
    if (c.printed) {
      EXPECT_THAT(text, ::testing::HasSubstr("Bitmap not found [bitmap=41]"));
      EXPECT_THAT(text, ::testing::HasSubstr("[storage is NULL]"));
    } else {
      EXPECT_EQ(text, "");
    }
  }
  // Back to the default: printed, and handed to no sink.
  Sunk none;
  ASSERT_EQ(zeb_set_report_sink(nullptr, &none, ZEB_REPORTS_PRINTED), ZEB_OK);
  StderrCapture printed;
  int32_t type = 0;
  EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 42, &type), ZEB_REPORTED);
  EXPECT_THAT(printed.take(), ::testing::HasSubstr("[bitmap=42]"));
  EXPECT_THAT(none.reports, ElementsAre());
  EXPECT_THAT(lastReports(), ElementsAre(notFound(42)));
}

TEST_F(CReportSinkTest, SilencingWithoutASinkKeepsTheRecord) {
  ASSERT_EQ(zeb_set_report_sink(nullptr, nullptr, 0), ZEB_OK);
  StderrCapture printed;
  int32_t type = 0;
  EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 43, &type), ZEB_REPORTED);
  EXPECT_EQ(printed.take(), "");
  EXPECT_THAT(lastReports(), ElementsAre(notFound(43)));
  EXPECT_THAT(watch.take(), ElementsAre(notFound(43)));
}

TEST_F(CReportSinkTest, FlagsItDoesNotKnowAreRefusedAndChangeNothing) {
  Sunk sunk;
  ASSERT_EQ(zeb_set_report_sink(&Sunk::sink, &sunk, ZEB_REPORTS_PRINTED),
            ZEB_OK);
  for (const int32_t flags : {2, -1, 3}) {
    SCOPED_TRACE(flags);
    Sunk other;
    EXPECT_EQ(zeb_set_report_sink(&Sunk::sink, &other, flags),
              ZEB_INVALID_ARGUMENT);
    EXPECT_THAT(other.reports, ElementsAre());
    const SeenReport refused =
        cReport(kLineInvalidArgument, "zeb_set_report_sink",
                "Invalid argument [flags=" + std::to_string(flags) + "]");
    EXPECT_THAT(lastReports(), ElementsAre(refused));
  }
  // The refusals went to the sink that stayed set.
  EXPECT_EQ(sunk.reports.size(), 3u);
  watch.take();
}

// A file manager whose create_file makes a nested call that reports, and
// notes what the record and the sink showed at that time.
struct Nesting {
  zeb_storage* storage = nullptr;
  Sunk* sunk = nullptr;
  zeb_status innerStatus = -1;
  int32_t countAfterInner = -1;
  std::size_t sunkDuringCall = 99;
  int32_t nextId = 1;

  static int32_t create(void* user, const char*, int32_t* fileId) {
    auto* self = static_cast<Nesting*>(user);
    int32_t type = 0;
    self->innerStatus = zeb_storage_get_bitmap_type(self->storage, 77, &type);
    self->countAfterInner = zeb_last_report_count();
    self->sunkDuringCall = self->sunk->reports.size();
    *fileId = self->nextId++;
    return 0;
  }
  static int32_t open(void*, int32_t, int32_t, zeb_path_out*) { return 0; }
  static int32_t close(void*, int32_t, int32_t) { return 0; }
  static int32_t remove(void*, int32_t) { return 0; }
};

TEST_F(CReportSinkTest, ANestedCallsReportsBelongToTheOuterCall) {
  Nesting nesting;
  Sunk sunk;
  nesting.sunk = &sunk;
  zeb_file_manager manager = ZEB_FILE_MANAGER_INIT;
  manager.user = &nesting;
  manager.create_file = &Nesting::create;
  manager.open_file = &Nesting::open;
  manager.close_file = &Nesting::close;
  manager.delete_file = &Nesting::remove;
  zeb_storage* nested = nullptr;
  ASSERT_EQ(zeb_storage_create(&manager, &nested), ZEB_OK);
  nesting.storage = nested;
  ASSERT_EQ(zeb_set_report_sink(&Sunk::sink, &sunk, 0), ZEB_OK);

  // The outer call made no report of its own before the inner one.
  const zeb_bitmap_info info = grayBitmap(5);
  EXPECT_EQ(zeb_storage_new_bitmap(nested, &info), ZEB_REPORTED);
  EXPECT_EQ(nesting.innerStatus, ZEB_REPORTED);
  EXPECT_EQ(nesting.countAfterInner, 1);
  // Nothing is handed over while the outer call still runs, and then once.
  EXPECT_EQ(nesting.sunkDuringCall, 0u);
  EXPECT_THAT(sunk.reports, ElementsAre(notFound(77)));
  EXPECT_THAT(lastReports(), ElementsAre(notFound(77)));

  // After an outer report, an inner call that goes well is ZEB_OK by
  // itself, and the record it sees is still the outer call's.
  sunk.reports.clear();
  const zeb_bitmap_info again = grayBitmap(5);
  EXPECT_EQ(zeb_storage_new_bitmap(nested, &again), ZEB_REPORTED);
  EXPECT_EQ(nesting.countAfterInner, 2);
  EXPECT_THAT(lastReports(),
              ElementsAre(SeenReport{"Bitmap already exists [id=5]",
                                     zeb_c_test::kStorageFile, 168,
                                     "kest::tarnix::zeb::BitmapStorageWin32::"
                                     "newBitmap",
                                     "ZEB"},
                          notFound(77)));
  EXPECT_EQ(sunk.reports.size(), 2u);
  zeb_storage_release(nested);
  watch.take();
}

// A file manager failure of a nested call is the outer call's too, though
// the outer call's own callbacks went well.
TEST_F(CReportSinkTest, ANestedFileManagerFailureIsTheOuterCallsToo) {
  const zeb_bitmap_info held = grayBitmap(3);
  ASSERT_EQ(zeb_storage_new_bitmap(storage, &held), ZEB_OK);
  files.answers["close_file"] = Answer::kFail;
  struct Outer {
    zeb_storage* failing;
    zeb_status inner = -1;
    int32_t nextId = 1;
    static int32_t create(void* user, const char*, int32_t* fileId) {
      auto* self = static_cast<Outer*>(user);
      self->inner =
          zeb_storage_close_bitmap_file(self->failing, 3, ZEB_FILE_MODE_READ);
      *fileId = self->nextId++;
      return 0;
    }
  } outer{storage};
  zeb_file_manager manager = ZEB_FILE_MANAGER_INIT;
  manager.user = &outer;
  manager.create_file = &Outer::create;
  manager.open_file = &Nesting::open;
  manager.close_file = &Nesting::close;
  manager.delete_file = &Nesting::remove;
  zeb_storage* nested = nullptr;
  ASSERT_EQ(zeb_storage_create(&manager, &nested), ZEB_OK);
  const zeb_bitmap_info info = grayBitmap(8);
  EXPECT_EQ(zeb_storage_new_bitmap(nested, &info), ZEB_FILE_MANAGER_FAILED);
  EXPECT_EQ(outer.inner, ZEB_FILE_MANAGER_FAILED);
  zeb_storage_release(nested);
  watch.take();
}

TEST_F(CReportSinkTest, ACallFromInsideTheSinkIsACallOfItsOwn) {
  struct Calling {
    zeb_storage* storage;
    std::vector<SeenReport> seen;
    int depth = 0;
    static void sink(void* user, const zeb_report* report) {
      auto* self = static_cast<Calling*>(user);
      self->seen.push_back(SeenReport{report->message, report->source_file,
                                      report->line, report->function,
                                      report->component});
      if (self->depth++ == 0) {
        int32_t type = 0;
        zeb_storage_get_bitmap_type(self->storage, 51, &type);
      }
    }
  } calling{storage, {}};
  ASSERT_EQ(zeb_set_report_sink(&Calling::sink, &calling, 0), ZEB_OK);
  const int32_t missing[] = {50, 52};
  EXPECT_EQ(zeb_storage_remove_bitmaps(storage, missing, 2), ZEB_REPORTED);
  EXPECT_THAT(calling.seen,
              ElementsAre(notFound(50), notFound(51), notFound(52)));
  // The latest call is the one the sink made.
  EXPECT_THAT(lastReports(), ElementsAre(notFound(51)));
  watch.take();
}

// The setting is the process's and may change on one thread while others
// run calls: each call hands its reports to the sink it started with, so
// each report reaches at most one sink, and the thread's record is its own.
TEST(CReportSinkConcurrencyTest, ChangingTheSinkWhileThreadsReport) {
  struct Counting {
    std::atomic<int> reports{0};
    static void sink(void* user, const zeb_report* report) {
      if (std::string(report->message).rfind("Bitmap not found", 0) == 0) {
        static_cast<Counting*>(user)->reports.fetch_add(1);
      }
    }
  };
  zeb_test::ScratchDirectory folder{"zeb-c-sink-threads"};
  zeb_storage* storage = nullptr;
  ASSERT_EQ(
      zeb_storage_open_directory(folder.path().string().c_str(), &storage),
      ZEB_OK);
  Counting first;
  Counting second;
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<std::string> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        int32_t type = 0;
        if (t == 0 && round % 3 == 0) {
          zeb_set_report_sink(round % 2 == 0 ? &Counting::sink : nullptr,
                              round % 4 == 0 ? &first : &second,
                              round % 5 == 0 ? ZEB_REPORTS_PRINTED : 0);
        }
        if (zeb_storage_get_bitmap_type(storage, 500 + t, &type) !=
                ZEB_REPORTED ||
            lastReports().size() != 1 ||
            lastReports()[0].message !=
                "Bitmap not found [bitmap=" + std::to_string(500 + t) + "]") {
          faults[static_cast<std::size_t>(t)] =
              "round " + std::to_string(round);
          return;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
  }
  EXPECT_LE(first.reports.load() + second.reports.load(), kThreads * kRounds);
  EXPECT_EQ(zeb_set_report_sink(nullptr, nullptr, ZEB_REPORTS_PRINTED), ZEB_OK);
  zeb_storage_release(storage);
}

}  // namespace
