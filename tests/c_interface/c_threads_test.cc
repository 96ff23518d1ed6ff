// Threads of a C host: each keeps its own record of its latest call, and a
// thread that made reports (or none) ends without harm, however many run
// and however many calls each made. The table runs on every build; on
// Windows each thread's record lives until the thread's end, which is
// where a per-thread destructor of the toolchain's emulated thread-locals
// used to free the record twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "c_test_support.h"
#include "kest/tarnix/zeb/zeb_storage_c.h"

namespace {

using zeb_c_test::lastReports;

struct ThreadCase {
  int threads;
  int rounds;
};

class CThreadsConcurrencyTest : public ::testing::TestWithParam<ThreadCase> {
 protected:
  zeb_test::ScratchDirectory folder{"zeb-c-threads"};
};

// Each thread asks for an id that no one registered, so that each of its
// calls makes one report of its own; every other thread only makes calls
// that go well, so that it ends having never kept a report.
TEST_P(CThreadsConcurrencyTest, ThreadsThatMakeReportsEndSafely) {
  const ThreadCase c = GetParam();
  zeb_storage* storage = nullptr;
  ASSERT_EQ(
      zeb_storage_open_directory(folder.path().string().c_str(), &storage),
      ZEB_OK);
  std::vector<std::string> faults(static_cast<std::size_t>(c.threads));
  std::vector<std::thread> threads;
  for (int t = 0; t < c.threads; ++t) {
    threads.emplace_back([&, t] {
      std::string& fault = faults[static_cast<std::size_t>(t)];
      const bool reports = t % 2 == 0 || c.threads == 1;
      const std::string expected =
          "Bitmap not found [bitmap=" + std::to_string(1000 + t) + "]";
      for (int round = 0; round < c.rounds && fault.empty(); ++round) {
        int32_t type = -1;
        if (reports) {
          if (zeb_storage_get_bitmap_type(storage, 1000 + t, &type) !=
              ZEB_REPORTED) {
            fault = "status";
          } else if (zeb_last_report_count() != 1) {
            fault = "count " + std::to_string(zeb_last_report_count());
          } else if (lastReports().at(0).message != expected) {
            fault = "message " + lastReports().at(0).message;
          }
        } else {
          int32_t id = 0;
          if (zeb_storage_id_from_name(storage, "x", &id) != ZEB_OK ||
              zeb_last_report_count() != 0) {
            fault = "a call that goes well reported";
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < c.threads; ++t) {
    EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
  }
  zeb_storage_release(storage);
}

INSTANTIATE_TEST_SUITE_P(
    CountsAndRounds, CThreadsConcurrencyTest,
    ::testing::Values(ThreadCase{1, 1}, ThreadCase{1, 1000}, ThreadCase{8, 1},
                      ThreadCase{8, 1000}, ThreadCase{16, 1},
                      ThreadCase{16, 1000}),
    [](const ::testing::TestParamInfo<ThreadCase>& row) {
      return std::to_string(row.param.threads) + "Threads" +
             std::to_string(row.param.rounds) + "Rounds";
    });

// Eight threads register and remove six shared ids over one folder; every
// thread ends having made reports (ids registered twice, ids removed
// already). Whatever the interleaving, once each id is removed the folder
// is empty: no call left a file that no registration holds.
TEST(COverlappingIdsConcurrencyTest, EightThreadsOnSixIdsLeaveNoFileBehind) {
  zeb_test::ScratchDirectory folder{"zeb-c-overlapping-ids"};
  zeb_storage* storage = nullptr;
  ASSERT_EQ(
      zeb_storage_open_directory(folder.path().string().c_str(), &storage),
      ZEB_OK);
  std::vector<std::string> faults(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const int32_t id = (t + round) % 6;
        const zeb_bitmap_info info = zeb_c_test::grayBitmap(id);
        const zeb_status added = zeb_storage_new_bitmap(storage, &info);
        const zeb_status removed = zeb_storage_remove_bitmap(storage, id);
        // Two threads on one id: the second registration reports the first,
        // a second removal finds nothing; no file manager call fails.
        if ((added != ZEB_OK && added != ZEB_REPORTED) ||
            (removed != ZEB_OK && removed != ZEB_REPORTED)) {
          faults[static_cast<std::size_t>(t)] =
              std::string("id ") + std::to_string(id) + ": " +
              zeb_status_name(added) + ", " + zeb_status_name(removed) + " (" +
              (lastReports().empty() ? "" : lastReports().at(0).message) + ")";
          return;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
  }
  for (int32_t id = 0; id < 6; ++id) {
    zeb_storage_remove_bitmap(storage, id);
  }
  int32_t files = 0;
  EXPECT_EQ(zeb_storage_list_files(
                storage,
                [](void* user, int32_t, const char*) -> int32_t {
                  ++*static_cast<int32_t*>(user);
                  return 0;
                },
                &files),
            ZEB_OK);
  EXPECT_EQ(files, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  zeb_storage_release(storage);
}

}  // namespace
