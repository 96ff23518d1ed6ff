// Bad input at the C boundary: each refused call gives its status and one
// report of the C library, which the caller reads back and the diagnostics
// library received; nothing the storage held is lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "c_test_support.h"
#include "kest/tarnix/zeb/zeb_storage_c.h"

namespace {

using zeb_c_test::cReport;
using zeb_c_test::DiagnosticsWatch;
using zeb_c_test::FolderCallbacks;
using zeb_c_test::grayBitmap;
using zeb_c_test::lastReports;
using zeb_c_test::SeenReport;

// Passed to cReport for every refused argument below, so all these refusals are expected to carry
// the same line, whichever function refused. The unusable folder has its own.
constexpr int kLineInvalidArgument = 10;
constexpr int kLineDirectoryUnusable = 30;

// A storage over C callbacks holding bitmap 5, and a stream open on it.
class CBoundaryTest : public ::testing::Test {
 protected:
  // Works through the C interface alone. When an ASSERT fails here, GoogleTest skips the test body
  // but still runs TearDown, which then gets whatever handles were made so far.
  void SetUp() override {
    const zeb_file_manager manager = files.callbacks();
    ASSERT_EQ(zeb_storage_create(&manager, &storage), ZEB_OK);
    const zeb_bitmap_info info = grayBitmap(5);
    ASSERT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_OK);
    ASSERT_EQ(zeb_storage_open_bitmap(storage, 5, 1, 1, &stream), ZEB_OK);
    ASSERT_EQ(zeb_stream_write(stream, "12345678", 8), ZEB_OK);
    // Drops anything recorded while the fixture was built, so that a test's first take() returns
    // only the reports of its own calls.
    watch.take();
  }
  // The stream goes before the storage that opened it. The count of 1 also covers the tests' own
  // calls: a refused zeb_storage_create that released the callbacks it was handed would raise
  // files.releases to 2 and fail here.
  void TearDown() override {
    zeb_stream_close(stream);
    zeb_stream_release(stream);
    zeb_storage_release(storage);
    EXPECT_EQ(files.releases, 1);
  }

  // Bitmap 5 is still registered as it was, and its stream still holds
  // what was written.
  void expectNothingLost() {
    // Only the size and the id are set, so the values compared below must come from the library.
    // These calls succeed and so replace the thread's record of reports: check lastReports()
    // before calling this helper.
    zeb_bitmap_info info = ZEB_BITMAP_INFO_INIT;
    info.bitmap_id = 5;
    EXPECT_EQ(zeb_storage_get_bitmap_info(storage, &info), ZEB_OK);
    const zeb_bitmap_info expected = grayBitmap(5);
    EXPECT_EQ(info.type, expected.type);
    EXPECT_EQ(info.pixel_width, expected.pixel_width);
    EXPECT_EQ(info.resolution_y, expected.resolution_y);
    EXPECT_EQ(info.sensitive, expected.sensitive);
    int64_t size = 0;
    EXPECT_EQ(zeb_stream_size(stream, &size), ZEB_OK);
    EXPECT_EQ(size, 8);
    char back[8] = {};
    // The stream may stand anywhere when a test calls this, even at an unknown position after a
    // failed read, so it is set to 0 first. Reading 8 bytes then leaves it at position 8.
    EXPECT_EQ(zeb_stream_seek(stream, 0), ZEB_OK);
    EXPECT_EQ(zeb_stream_read(stream, back, 8), ZEB_OK);
    EXPECT_EQ(std::string(back, 8), "12345678");
  }

  // The order of these members matters: files is built from folder, so folder has to be declared
  // first, and it is destroyed after files.
  zeb_test::ScratchDirectory folder{"zeb-c-boundary"};
  FolderCallbacks files{folder};
  zeb_storage* storage = nullptr;
  zeb_stream* stream = nullptr;
  DiagnosticsWatch watch;
};

// One bad call and the text it must be refused with. The call is handed the fixture's live handles
// and uses them where an argument has to be valid, or passes one where the other type belongs.
struct Refusal {
  const char* function;
  const char* what;  // inside "Invalid argument [...]"
  std::function<zeb_status(zeb_storage*, zeb_stream*)> call;
};

// Runs every entry against the same storage and stream and checks them after each one, so damage
// shows up under the entry that caused it.
TEST_F(CBoundaryTest, EveryRefusedArgumentIsReportedAndChangesNothing) {
  // The entries capture these by reference and share them. made and out must still be null after
  // each entry, so a handle given out by a refused call is noticed at once.
  char buffer[4] = {};
  int32_t value = 0;
  int64_t wide = 0;
  const char* text = nullptr;
  zeb_stream* out = nullptr;
  zeb_storage* made = nullptr;
  zeb_bitmap_info info = grayBitmap(9);
  const int32_t ids[] = {5};
  const auto visit = [](void*, int32_t, const char*) -> int32_t { return 0; };
  const zeb_file_manager full = files.callbacks();
  // Takes the callbacks by value and returns the copy with one required callback removed, so full
  // stays complete for the other entries. Any number but 0, 1 and 2 removes delete_file.
  const auto without = [&](zeb_file_manager manager, int which) {
    switch (which) {
      case 0:
        manager.create_file = nullptr;
        break;
      case 1:
        manager.open_file = nullptr;
        break;
      case 2:
        manager.close_file = nullptr;
        break;
      default:
        manager.delete_file = nullptr;
        break;
    }
    return manager;
  };
  const std::vector<Refusal> refusals = {
      {"zeb_storage_create", "file_manager is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_create(nullptr, &made);
       }},
      {"zeb_storage_create", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_create(&full, nullptr);
       }},
      {"zeb_storage_create", "file_manager->create_file is NULL",
       [&](zeb_storage*, zeb_stream*) {
         const zeb_file_manager m = without(full, 0);
         return zeb_storage_create(&m, &made);
       }},
      {"zeb_storage_create", "file_manager->open_file is NULL",
       [&](zeb_storage*, zeb_stream*) {
         const zeb_file_manager m = without(full, 1);
         return zeb_storage_create(&m, &made);
       }},
      {"zeb_storage_create", "file_manager->close_file is NULL",
       [&](zeb_storage*, zeb_stream*) {
         const zeb_file_manager m = without(full, 2);
         return zeb_storage_create(&m, &made);
       }},
      {"zeb_storage_create", "file_manager->delete_file is NULL",
       [&](zeb_storage*, zeb_stream*) {
         const zeb_file_manager m = without(full, 3);
         return zeb_storage_create(&m, &made);
       }},
      {"zeb_storage_create", "file_manager->struct_size=0, at least 64",
       [&](zeb_storage*, zeb_stream*) {
         // The other members are all valid here, so the size alone has to cause the refusal.
         zeb_file_manager m = full;
         m.struct_size = 0;
         return zeb_storage_create(&m, &made);
       }},
      {"zeb_storage_create", "file_manager->struct_size=63, at least 64",
       [&](zeb_storage*, zeb_stream*) {
         zeb_file_manager m = full;
         // One byte short of the smallest size accepted: 64 - 1 = 63, the number the expected text
         // shows. Together with the 0 above it covers both the edge and the far end.
         m.struct_size = ZEB_FILE_MANAGER_SIZE_1 - 1;
         return zeb_storage_create(&m, &made);
       }},
      {"zeb_storage_new_bitmap", "info->struct_size=43, at least 44",
       [&](zeb_storage* s, zeb_stream*) {
         // Describes bitmap 5, which is registered already, with another width. Had the undersized
         // struct been used in spite of its size, the width of 99 would show in expectNothingLost,
         // or the report would be a different one.
         zeb_bitmap_info small = grayBitmap(5);
         small.pixel_width = 99;
         small.struct_size = ZEB_BITMAP_INFO_SIZE_1 - 1;
         return zeb_storage_new_bitmap(s, &small);
       }},
      {"zeb_storage_get_bitmap_info", "info->struct_size=0, at least 44",
       [&](zeb_storage* s, zeb_stream*) {
         zeb_bitmap_info small = ZEB_BITMAP_INFO_INIT;
         small.struct_size = 0;
         small.bitmap_id = 5;
         const zeb_status status = zeb_storage_get_bitmap_info(s, &small);
         // Checked inside the entry because small is gone once the call returns: a refused query
         // must not have written the width of bitmap 5 into the caller's struct.
         EXPECT_EQ(small.pixel_width, 0);
         return status;
       }},
      {"zeb_storage_open_directory", "directory is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_open_directory(nullptr, &made);
       }},
      {"zeb_storage_open_directory", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_open_directory(".", nullptr);
       }},
      {"zeb_storage_list_files", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_list_files(nullptr, visit, nullptr);
       }},
      {"zeb_storage_list_files", "visit is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         // This storage also has a file manager of the host's, which the next entry is refused
         // for. The expected text therefore fixes the order of the checks: visit comes first.
         return zeb_storage_list_files(s, nullptr, nullptr);
       }},
      {"zeb_storage_list_files", "storage has a file manager of the host's",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_list_files(s, visit, nullptr);
       }},
      {"zeb_storage_remove_bitmap", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_remove_bitmap(nullptr, 5);
       }},
      {"zeb_storage_remove_bitmap", "storage is not a storage handle",
       [&](zeb_storage*, zeb_stream* t) {
         // The pointer is not null and leads to a live object of the other handle type, so a null
         // check alone would let it through. The library has to recognise the kind of handle.
         return zeb_storage_remove_bitmap(reinterpret_cast<zeb_storage*>(t), 5);
       }},
      {"zeb_storage_remove_bitmaps", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_remove_bitmaps(nullptr, ids, 1);
       }},
      {"zeb_storage_remove_bitmaps", "count=-1",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_remove_bitmaps(s, ids, -1);
       }},
      {"zeb_storage_remove_bitmaps", "count=-9223372036854775808",
       [&](zeb_storage* s, zeb_stream*) {
         // The most negative count has no positive counterpart in 64 bits, so code that negated it
         // would overflow. The text must still show it in full.
         return zeb_storage_remove_bitmaps(s, ids, INT64_MIN);
       }},
      {"zeb_storage_remove_bitmaps", "bitmap_ids is NULL, count=1",
       [&](zeb_storage* s, zeb_stream*) {
         // A null array is refused here because the count says there is an id to read. The count
         // is part of the text, which the entry with 2 confirms.
         return zeb_storage_remove_bitmaps(s, nullptr, 1);
       }},
      {"zeb_storage_remove_bitmaps", "bitmap_ids is NULL, count=2",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_remove_bitmaps(s, nullptr, 2);
       }},
      {"zeb_storage_open_bitmap", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_open_bitmap(nullptr, 5, 1, 0, &out);
       }},
      {"zeb_storage_open_bitmap", "stream is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_open_bitmap(s, 5, 1, 0, nullptr);
       }},
      {"zeb_storage_open_bitmap_file", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_open_bitmap_file(nullptr, 5, 2, &text);
       }},
      {"zeb_storage_open_bitmap_file", "path is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_open_bitmap_file(s, 5, 2, nullptr);
       }},
      {"zeb_storage_close_bitmap_file", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_close_bitmap_file(nullptr, 5, 2);
       }},
      {"zeb_storage_id_from_name", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_id_from_name(nullptr, "zeb_5_4_2_5_300_150_4.gray",
                                         &value);
       }},
      {"zeb_storage_id_from_name", "file_name is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_id_from_name(s, nullptr, &value);
       }},
      {"zeb_storage_id_from_name", "bitmap_id is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_id_from_name(s, "zeb_5_4_2_5_300_150_4.gray",
                                         nullptr);
       }},
      {"zeb_storage_get_bitmap_type", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_get_bitmap_type(nullptr, 5, &value);
       }},
      {"zeb_storage_get_bitmap_type", "type is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_get_bitmap_type(s, 5, nullptr);
       }},
      {"zeb_storage_new_bitmap", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_new_bitmap(nullptr, &info);
       }},
      {"zeb_storage_new_bitmap", "info is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_new_bitmap(s, nullptr);
       }},
      {"zeb_storage_bitmap_recovered", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_bitmap_recovered(nullptr,
                                             "zeb_5_4_2_9_300_150_4.gray", 3);
       }},
      {"zeb_storage_bitmap_recovered", "file_name is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_bitmap_recovered(s, nullptr, 3);
       }},
      {"zeb_storage_get_bitmap_info", "storage is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_storage_get_bitmap_info(nullptr, &info);
       }},
      {"zeb_storage_get_bitmap_info", "info is NULL",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_storage_get_bitmap_info(s, nullptr);
       }},
      {"zeb_stream_size", "stream is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_stream_size(nullptr, &wide);
       }},
      {"zeb_stream_size", "size is NULL",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_size(t, nullptr);
       }},
      {"zeb_stream_size", "stream is not a stream handle",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_stream_size(reinterpret_cast<zeb_stream*>(s), &wide);
       }},
      {"zeb_stream_seek", "stream is NULL",
       [&](zeb_storage*, zeb_stream*) { return zeb_stream_seek(nullptr, 0); }},
      {"zeb_stream_seek", "position=-1",
       [&](zeb_storage*, zeb_stream* t) { return zeb_stream_seek(t, -1); }},
      {"zeb_stream_seek", "position=2147483648",
       [&](zeb_storage*, zeb_stream* t) {
         // The first position past the limit, 2147483647 + 1 = 2147483648. INT_MAX is widened
         // before the addition, since adding 1 to it as an int would overflow.
         return zeb_stream_seek(t, int64_t{INT_MAX} + 1);
       }},
      {"zeb_stream_read", "stream is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_stream_read(nullptr, buffer, 4);
       }},
      {"zeb_stream_read", "size=-1",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_read(t, buffer, -1);
       }},
      {"zeb_stream_read", "size=-9223372036854775808",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_read(t, buffer, INT64_MIN);
       }},
      {"zeb_stream_read", "buffer is NULL, size=4",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_read(t, nullptr, 4);
       }},
      {"zeb_stream_read", "buffer is NULL, size=1",
       [&](zeb_storage*, zeb_stream* t) {
         // The smallest size that needs a buffer, next to the entry with 4, so the check cannot
         // depend on a larger size.
         return zeb_stream_read(t, nullptr, 1);
       }},
      {"zeb_stream_write", "stream is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_stream_write(nullptr, buffer, 4);
       }},
      {"zeb_stream_write", "size=-4",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_write(t, buffer, -4);
       }},
      {"zeb_stream_write", "buffer is NULL, size=4",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_write(t, nullptr, 4);
       }},
      {"zeb_stream_close", "stream is NULL",
       [&](zeb_storage*, zeb_stream*) { return zeb_stream_close(nullptr); }},
      {"zeb_stream_close", "stream is not a stream handle",
       [&](zeb_storage* s, zeb_stream*) {
         return zeb_stream_close(reinterpret_cast<zeb_stream*>(s));
       }},
      {"zeb_stream_is_open", "stream is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_stream_is_open(nullptr, &value);
       }},
      {"zeb_stream_is_open", "is_open is NULL",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_is_open(t, nullptr);
       }},
      {"zeb_stream_get_file_name", "stream is NULL",
       [&](zeb_storage*, zeb_stream*) {
         return zeb_stream_get_file_name(nullptr, &text);
       }},
      {"zeb_stream_get_file_name", "file_name is NULL",
       [&](zeb_storage*, zeb_stream* t) {
         return zeb_stream_get_file_name(t, nullptr);
       }},
      {"zeb_storage_release", "storage is not a storage handle",
       [&](zeb_storage*, zeb_stream* t) {
         // The entry supplies the status itself, so the loop's status check proves nothing here.
         // The report does, along with the stream still working afterwards: it must not have been
         // released through the wrong function.
         zeb_storage_release(reinterpret_cast<zeb_storage*>(t));
         return ZEB_INVALID_ARGUMENT;
       }},
      {"zeb_stream_release", "stream is not a stream handle",
       [&](zeb_storage* s, zeb_stream*) {
         zeb_stream_release(reinterpret_cast<zeb_stream*>(s));
         return ZEB_INVALID_ARGUMENT;
       }},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::string(refusal.function) + ": " + refusal.what);
    // The sum is taken before the call and compared after it, to show that a refused call reached
    // none of these four host callbacks.
    const int callsBefore =
        files.calls["create_file"] + files.calls["open_file"] +
        files.calls["close_file"] + files.calls["delete_file"];
    EXPECT_EQ(refusal.call(storage, stream), ZEB_INVALID_ARGUMENT);
    const SeenReport expected =
        cReport(kLineInvalidArgument, refusal.function,
                std::string("Invalid argument [") + refusal.what + "]");
    // The record is read before expectNothingLost, whose successful calls would clear it. The same
    // report is then expected from the diagnostics library, and take() empties the watch for the
    // next entry.
    EXPECT_EQ(zeb_last_report_count(), 1);
    EXPECT_THAT(lastReports(), ::testing::ElementsAre(expected));
    EXPECT_THAT(watch.take(), ::testing::ElementsAre(expected));
    EXPECT_EQ(files.calls["create_file"] + files.calls["open_file"] +
                  files.calls["close_file"] + files.calls["delete_file"],
              callsBefore);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(out, nullptr);
    expectNothingLost();
  }
}

// A host built against a later header, whose structs have members this
// library does not know: it reads and writes the first version's only.
TEST_F(CBoundaryTest, StructsOfALaterVersionAreReadAndFilledAsFarAsKnown) {
  // The known part comes first, so its address is that of the whole struct, and struct_size can
  // truthfully cover the extra member behind it.
  struct LaterInfo {
    zeb_bitmap_info known;
    int32_t later;
  };
  LaterInfo described{};
  described.known.struct_size = sizeof(LaterInfo);
  described.known.bitmap_id = 5;
  // A marker behind the known part: the library is told the struct is larger, yet must not write
  // there.
  described.later = 1234;
  EXPECT_EQ(zeb_storage_get_bitmap_info(storage, &described.known), ZEB_OK);
  EXPECT_EQ(described.known.pixel_width, 4);
  // The caller's own size has to survive the call. If the library put its smaller size there, the
  // host could no longer tell how large its struct is.
  EXPECT_EQ(described.known.struct_size, sizeof(LaterInfo));
  EXPECT_EQ(described.later, 1234);

  // The same in the other direction, with the larger struct as input. Bitmap 6 is removed again,
  // which leaves the storage with bitmap 5 alone.
  LaterInfo added{};
  added.known = grayBitmap(6);
  added.known.struct_size = sizeof(LaterInfo);
  EXPECT_EQ(zeb_storage_new_bitmap(storage, &added.known), ZEB_OK);
  EXPECT_EQ(zeb_storage_remove_bitmap(storage, 6), ZEB_OK);

  struct LaterManager {
    zeb_file_manager known;
    void* later;
  };
  // A second set of callbacks with its own release count. Using files here would add a release to
  // the one that TearDown expects.
  FolderCallbacks otherFiles{folder};
  LaterManager manager{otherFiles.callbacks(), nullptr};
  manager.known.struct_size = sizeof(LaterManager);
  zeb_storage* made = nullptr;
  EXPECT_EQ(zeb_storage_create(&manager.known, &made), ZEB_OK);
  zeb_storage_release(made);
  EXPECT_EQ(otherFiles.releases, 1);

  struct LaterReport {
    zeb_report known;
    int32_t later;
  };
  int32_t type = 0;
  // Bitmap 8 is not registered, so this leaves one report in the thread's record for the queries
  // below to fetch.
  EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 8, &type), ZEB_REPORTED);
  LaterReport report{};
  report.known.struct_size = sizeof(LaterReport);
  report.later = 77;
  EXPECT_EQ(zeb_last_report(0, &report.known), ZEB_OK);
  EXPECT_STREQ(report.known.message, "Bitmap not found [bitmap=8]");
  EXPECT_EQ(report.known.struct_size, sizeof(LaterReport));
  EXPECT_EQ(report.later, 77);
  // One of an older version than any is refused, as the query refuses any
  // bad argument: without a report, and the record stays.
  zeb_report older = ZEB_REPORT_INIT;
  // Eight bytes less than the first version's size, so the struct cannot hold all that a report
  // needs.
  older.struct_size = ZEB_REPORT_SIZE_1 - 8;
  EXPECT_EQ(zeb_last_report(0, &older), ZEB_INVALID_ARGUMENT);
  EXPECT_EQ(older.message, nullptr);
  EXPECT_EQ(zeb_last_report_count(), 1);
  watch.take();
  expectNothingLost();
}

// A stream addresses 2^31 - 1 bytes: a write that would end past that is
// refused before a byte moves (the buffers here are smaller than the sizes
// asked: the library must not read them). Where the position is unknown,
// after a call that reported, the size alone is checked.
TEST_F(CBoundaryTest, AWritePastWhatTheStreamAddressesIsRefusedBeforeItStarts) {
  const char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // Each case first moves the stream with before, then asks for a size whose end lies past
  // 2147483647. The text names the position the library believes it is at, which shows that it
  // follows seeks, writes and reads.
  const struct {
    const char* what;
    std::function<void()> before;
    int64_t size;
    const char* refused;  // inside "Invalid argument [...]"
  } cases[] = {
      {"one byte past, from the start", [&] { zeb_stream_seek(stream, 0); },
       int64_t{INT_MAX} + 1,
       "size=2147483648 from position=0, past 2147483647"},
      {"2^31 + 16 bytes", [&] { zeb_stream_seek(stream, 0); },
       (int64_t{1} << 31) + 16,
       "size=2147483664 from position=0, past 2147483647"},
      {"from where the last write ended",
       [&] {
         // The write moves the position to 8, and 8 + 2147483640 = 2147483648 is one past the
         // limit. It also replaces the fixture's 8 bytes, so this test checks the size and does
         // not call expectNothingLost.
         zeb_stream_seek(stream, 0);
         zeb_stream_write(stream, bytes, 8);
       },
       int64_t{INT_MAX} - 7,
       "size=2147483640 from position=8, past 2147483647"},
      {"from a seek near the end",
       [&] { zeb_stream_seek(stream, int64_t{INT_MAX} - 3); }, 4,
       "size=4 from position=2147483644, past 2147483647"},
      {"from where a read ended",
       [&] {
         // Seeking to 2 and reading 2 bytes ends at 4, and 4 + 2147483644 = 2147483648 is again
         // one too many.
         char back[2];
         zeb_stream_seek(stream, 2);
         zeb_stream_read(stream, back, 2);
       },
       int64_t{INT_MAX} - 3,
       "size=2147483644 from position=4, past 2147483647"},
      {"the position unknown after a failed read",
       [&] {
         // Asks for 16 bytes of a file that holds 8, so the read reports and the position is no
         // longer known. The expected text then names no position, and the size has to exceed the
         // limit by itself.
         char back[16];
         zeb_stream_seek(stream, 0);
         zeb_stream_read(stream, back, 16);
       },
       int64_t{INT_MAX} + 1, "size=2147483648, past 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The step runs before the watch is emptied, because the failed read in the last case makes a
    // report that must not be counted with the refusal.
    c.before();
    watch.take();
    EXPECT_EQ(zeb_stream_write(stream, bytes, c.size), ZEB_INVALID_ARGUMENT);
    const SeenReport expected =
        cReport(kLineInvalidArgument, "zeb_stream_write",
                std::string("Invalid argument [") + c.refused + "]");
    EXPECT_THAT(lastReports(), ::testing::ElementsAre(expected));
    EXPECT_THAT(watch.take(), ::testing::ElementsAre(expected));
    int64_t size = 0;
    // Still 8 bytes, so no part of the refused write reached the file.
    EXPECT_EQ(zeb_stream_size(stream, &size), ZEB_OK);
    EXPECT_EQ(size, 8);
  }
  // A write that ends exactly at the last position is made.
  EXPECT_EQ(zeb_stream_seek(stream, int64_t{INT_MAX} - 3), ZEB_OK);
  // From 2147483644, 3 bytes end at exactly 2147483647, where the 4 bytes of the case above were
  // refused.
  EXPECT_EQ(zeb_stream_write(stream, bytes, 3), ZEB_OK);
  int64_t size = 0;
  EXPECT_EQ(zeb_stream_size(stream, &size), ZEB_OK);
  // Writing beyond the end lengthens the file across the gap, so its size is the end of the write
  // and not 8 + 3 = 11.
  EXPECT_EQ(size, INT_MAX);
  EXPECT_THAT(watch.take(), ::testing::ElementsAre());
}

// The edges of the stream calls: the last position a seek may ask for, and
// a read over INT_MAX bytes that stops at its first part that reported.
TEST_F(CBoundaryTest, TheStreamsEdgesAreWhereTheHeaderSays) {
  // The position lies far behind the 8 bytes of the file. Seeking there is still no error, as the
  // empty record confirms.
  EXPECT_EQ(zeb_stream_seek(stream, INT_MAX), ZEB_OK);
  EXPECT_THAT(lastReports(), ::testing::ElementsAre());
  // From there no byte can be written.
  EXPECT_EQ(zeb_stream_write(stream, "x", 1), ZEB_INVALID_ARGUMENT);
  EXPECT_THAT(lastReports(),
              ::testing::ElementsAre(cReport(
                  kLineInvalidArgument, "zeb_stream_write",
                  "Invalid argument [size=1 from position=2147483647, past "
                  "2147483647]")));
  // The file holds 8 bytes: the first part reports that the rest is
  // missing, and no second part is tried (it would report again). What the
  // buffer holds then differs by platform, as after any failed read.
  char back[16] = {};
  EXPECT_EQ(zeb_stream_seek(stream, 0), ZEB_OK);
  // Unlike a write, a read of this size is not refused as an argument: it is attempted and
  // reports. The 16 bytes of back are enough only because the file holds 8, so keep the file
  // shorter than the buffer.
  EXPECT_EQ(zeb_stream_read(stream, back, int64_t{INT_MAX} + 1), ZEB_REPORTED);
  EXPECT_EQ(zeb_last_report_count(), 1);
  watch.take();
  expectNothingLost();
}

// An unregistered id is reported, and the caller's description is left as
// it was, every member.
TEST_F(CBoundaryTest, DescribingAnUnregisteredIdLeavesTheDescription) {
  // The members after the size all differ, so an overwritten or swapped one would be seen. None of
  // them is 5, the only id registered.
  zeb_bitmap_info info = {
      sizeof(zeb_bitmap_info), 99, 7, 11, 12, 13, 14, 15, 16, 17, 18};
  const zeb_bitmap_info before = info;
  EXPECT_EQ(zeb_storage_get_bitmap_info(storage, &info), ZEB_REPORTED);
  // Compares the raw bytes, so struct_size is included and a member added to the struct later is
  // covered without a change here.
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
  watch.take();
}

TEST_F(CBoundaryTest, IdsAtTheIntLimitsAreOrdinaryIds) {
  // Each id goes through the same round: unknown, added, described, removed. Values such as 0 and
  // -1 must not be taken to mean that there is no bitmap.
  for (const int32_t id : {INT32_MIN, INT32_MAX, 0, -1}) {
    SCOPED_TRACE(id);
    const std::string notFound =
        "Bitmap not found [bitmap=" + std::to_string(id) + "]";
    // This report is made by the storage beneath the C interface, so it carries that source's
    // file, line and function and is not built with cReport.
    const SeenReport expected{notFound, zeb_c_test::kStorageFile, 366,
                              "kest::tarnix::zeb::BitmapStorageWin32::findId",
                              "ZEB"};
    // Starts at a value the call should replace: when the id is not found, the type is still
    // written, as ZEB_BITMAP_RAS. zeb_storage_get_bitmap_info differs and leaves the caller's
    // struct alone.
    int32_t type = -5;
    EXPECT_EQ(zeb_storage_get_bitmap_type(storage, id, &type), ZEB_REPORTED);
    EXPECT_EQ(type, ZEB_BITMAP_RAS);
    EXPECT_THAT(lastReports(), ::testing::ElementsAre(expected));
    EXPECT_THAT(watch.take(), ::testing::ElementsAre(expected));

    const zeb_bitmap_info info = grayBitmap(id);
    EXPECT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_OK);
    zeb_bitmap_info described = ZEB_BITMAP_INFO_INIT;
    described.bitmap_id = id;
    EXPECT_EQ(zeb_storage_get_bitmap_info(storage, &described), ZEB_OK);
    EXPECT_EQ(described.pixel_width, 4);
    EXPECT_EQ(described.bitmap_id, id);
    // Takes the id out again, so that only bitmap 5 is left for the check after the loop. As the
    // call succeeds, the record is empty afterwards.
    EXPECT_EQ(zeb_storage_remove_bitmap(storage, id), ZEB_OK);
    EXPECT_EQ(zeb_last_report_count(), 0);
  }
  expectNothingLost();
}

TEST_F(CBoundaryTest, AFolderThatCannotBeUsedIsReportedWithItsReason) {
  // Only this file is created. The path in missing is just composed, so nothing exists there.
  const std::string file = folder.makeFile("plain", "x");
  const std::string missing = folder.pathOf("missing");
  const struct {
    std::string directory;
    std::string reason;
  } cases[] = {
      {"", "no directory given"},
      {missing, "directory '" + missing + "' does not exist"},
      {file, "'" + file + "' is not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    // Starts as a copy of a live handle, so the null expected below proves that the failing call
    // cleared it. The fixture's own storage variable is not touched.
    zeb_storage* made = storage;
    // An empty string gets this status too, while a null directory is refused as an invalid
    // argument in the table above.
    EXPECT_EQ(zeb_storage_open_directory(c.directory.c_str(), &made),
              ZEB_DIRECTORY_UNUSABLE);
    EXPECT_EQ(made, nullptr);
    const SeenReport expected =
        cReport(kLineDirectoryUnusable, "zeb_storage_open_directory",
                "Directory unusable [" + c.reason + "]");
    EXPECT_THAT(lastReports(), ::testing::ElementsAre(expected));
    EXPECT_THAT(watch.take(), ::testing::ElementsAre(expected));
  }
}

TEST_F(CBoundaryTest, EachCallStartsItsOwnRecordOnItsOwnThread) {
  int32_t type = 0;
  EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 6, &type), ZEB_REPORTED);
  // Another thread's calls, failing or not, leave this thread's record.
  std::thread other([&] {
    int32_t otherType = 0;
    // A new thread starts with an empty record, although the first thread's holds a report at this
    // moment.
    EXPECT_EQ(zeb_last_report_count(), 0);
    EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 5, &otherType), ZEB_OK);
    EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 8, &otherType),
              ZEB_REPORTED);
  });
  // The other thread's last call has failed for bitmap 8 by now. Finding bitmap 6 below shows that
  // the two records are separate.
  other.join();
  ASSERT_EQ(zeb_last_report_count(), 1);
  EXPECT_EQ(lastReports().at(0).message, "Bitmap not found [bitmap=6]");
  // The next call of this thread that goes well clears it.
  EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 5, &type), ZEB_OK);
  EXPECT_EQ(zeb_last_report_count(), 0);
  zeb_report report = ZEB_REPORT_INIT;
  // With an empty record even index 0 is out of range.
  EXPECT_EQ(zeb_last_report(0, &report), ZEB_INVALID_ARGUMENT);
}

TEST_F(CBoundaryTest, ACallCountsAllItsReportsAndKeepsTheFirstOnes) {
  std::vector<int32_t> missing;
  // Makes ZEB_KEPT_REPORTS + 6 ids from 100 upwards, none of them registered, which is six more
  // than a record keeps.
  for (int32_t id = 100; id < 100 + ZEB_KEPT_REPORTS + 6; ++id)
    missing.push_back(id);
  // One call for all the ids. It goes on after an id it cannot find, so each of them adds a
  // report.
  EXPECT_EQ(zeb_storage_remove_bitmaps(storage, missing.data(),
                                       static_cast<int64_t>(missing.size())),
            ZEB_REPORTED);
  EXPECT_EQ(zeb_last_report_count(), ZEB_KEPT_REPORTS + 6);
  const std::vector<SeenReport> kept = lastReports();
  ASSERT_EQ(kept.size(), static_cast<size_t>(ZEB_KEPT_REPORTS));
  EXPECT_EQ(kept.front().message, "Bitmap not found [bitmap=100]");
  // The kept reports are the earliest, for ids 100 to 100 + ZEB_KEPT_REPORTS - 1. The last six are
  // counted but their texts cannot be fetched.
  EXPECT_EQ(kept.back().message,
            "Bitmap not found [bitmap=" +
                std::to_string(100 + ZEB_KEPT_REPORTS - 1) + "]");
  // The limit applies to the record of the C interface only: the diagnostics library received
  // every report.
  EXPECT_EQ(watch.take().size(), missing.size());
  zeb_report report = ZEB_REPORT_INIT;
  EXPECT_EQ(zeb_last_report(-1, &report), ZEB_INVALID_ARGUMENT);
  EXPECT_EQ(zeb_last_report(0, nullptr), ZEB_INVALID_ARGUMENT);
  // The queries are no calls: the record is still there.
  EXPECT_EQ(zeb_last_report_count(), ZEB_KEPT_REPORTS + 6);
  // Comes last because its successful calls replace the record examined above.
  expectNothingLost();
}

}  // namespace
