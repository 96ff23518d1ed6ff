// A file manager of C callbacks: what the storage asks of it, what becomes
// of a callback that fails or throws, and how long the library keeps it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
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

// A report counts as equal only when its line matches too, so each of these must equal the number
// the C library puts in its reports of that kind.
constexpr int kLineFileManagerFailed = 20;
constexpr int kLineOutOfMemory = 40;
constexpr int kLineInternalError = 50;

// Builds the report expected for one failing callback. callbackFailed("delete_files", "the disk is
// full") gives the message "File manager call failed [callback=zeb_file_manager.delete_files,
// result=7, reason=the disk is full]"; without a reason that last part is left out. The 7 is fixed
// here, so the failing answers of FolderCallbacks have to return 7.
SeenReport callbackFailed(const std::string& callback,
                          const std::string& reason = "") {
  const std::string function = "zeb_file_manager." + callback;
  return cReport(kLineFileManagerFailed, function,
                 "File manager call failed [callback=" + function +
                     ", result=7" +
                     (reason.empty() ? "" : ", reason=" + reason) + "]");
}

class CFileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { open(files.callbacks()); }
  // Each test must end with the file manager given back exactly once. A test that opens a second
  // storage therefore sets files.releases back to 0 after the first one's release, or this count
  // would be 2.
  void TearDown() override {
    zeb_storage_release(storage);
    EXPECT_EQ(files.releases, 1);
  }
  // Replaces the current storage. The old one is released first, so its file manager's release is
  // counted before the new storage exists. In SetUp the pointer released here is still null.
  void open(const zeb_file_manager& manager) {
    zeb_storage_release(storage);
    // Should the create below fail without writing the pointer, TearDown would otherwise release
    // the old storage a second time.
    storage = nullptr;
    ASSERT_EQ(zeb_storage_create(&manager, &storage), ZEB_OK);
  }
  // The ASSERT leaves only this helper, not the test that called it, so the test goes on after a
  // failed add.
  void add(int32_t id) {
    const zeb_bitmap_info info = grayBitmap(id);
    ASSERT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_OK);
  }

  // Declared before files, which takes it in its initializer; members are built in this order and
  // destroyed in reverse.
  zeb_test::ScratchDirectory folder{"zeb-c-file-manager"};
  FolderCallbacks files{folder};
  zeb_storage* storage = nullptr;
  // Gathers reports over several calls until take() empties it, while lastReports() shows the
  // latest call only.
  DiagnosticsWatch watch;
};

TEST_F(CFileManagerTest, TheRoadGoesThroughTheCallbacks) {
  add(17);
  EXPECT_TRUE(
      std::filesystem::exists(folder.pathOf("zeb_5_4_2_17_300_150_4.gray")));
  zeb_stream* stream = nullptr;
  ASSERT_EQ(zeb_storage_open_bitmap(storage, 17, 0, 1, &stream), ZEB_OK);
  EXPECT_EQ(zeb_stream_write(stream, "pixels!!", 8), ZEB_OK);
  EXPECT_EQ(zeb_stream_close(stream), ZEB_OK);
  zeb_stream_release(stream);
  // One close_file call for the whole life of the stream: releasing it after the close adds no
  // second one.
  EXPECT_THAT(files.closedModes, ElementsAre(ZEB_FILE_MODE_WRITE));

  const char* path = nullptr;
  // The mode 9 is there to show that the number reaches close_file unchanged; closedModes below
  // ends with it.
  EXPECT_EQ(zeb_storage_open_bitmap_file(storage, 17, 9, &path), ZEB_OK);
  EXPECT_EQ(std::string(path), folder.pathOf("zeb_5_4_2_17_300_150_4.gray"));
  EXPECT_EQ(zeb_test::readWholeFile(path), "pixels!!");
  EXPECT_EQ(zeb_storage_close_bitmap_file(storage, 17, 9), ZEB_OK);
  EXPECT_THAT(files.closedModes, ElementsAre(ZEB_FILE_MODE_WRITE, 9));

  int32_t id = 0;
  EXPECT_EQ(
      zeb_storage_id_from_name(storage, "zeb_5_4_2_17_300_150_4.gray", &id),
      ZEB_OK);
  EXPECT_EQ(id, 17);
  // A name that is no bitmap's is not an error: the status is ZEB_OK and only the id tells. Since
  // id still holds 17 from the call before, the check also proves that it is overwritten.
  EXPECT_EQ(zeb_storage_id_from_name(storage, "not a bitmap", &id), ZEB_OK);
  EXPECT_EQ(id, ZEB_NO_BITMAP_ID);

  add(18);
  const int32_t both[] = {17, 18};
  EXPECT_EQ(zeb_storage_remove_bitmaps(storage, both, 2), ZEB_OK);
  // These are file ids, not bitmap ids: bitmap 17 was created first and has file 1, bitmap 18 has
  // file 2.
  EXPECT_THAT(files.deletedIds, ElementsAre(1, 2));
  EXPECT_EQ(files.calls["delete_files"], 1);
  EXPECT_THAT(watch.take(), ElementsAre());
}

struct FailingCallback {
  // Serves both as the key into files.answers and as the name in the expected report, so it must
  // be spelled as FolderCallbacks spells it.
  const char* callback;
  // The call that makes the storage call it, on a storage holding bitmap 5.
  std::function<zeb_status(zeb_storage*)> call;
  // The storage's own reports that follow, after the C library's.
  std::vector<SeenReport> storageReports;
};

TEST_F(CFileManagerTest, ACallbackThatFailsIsReportedAndTheStorageGoesOn) {
  // Compared field by field, including the line in the storage's source: if that code moves, 130
  // has to follow.
  const SeenReport cannotOpen{
      "Cannot open file with fileid:1 , bitmapid:5 ", zeb_c_test::kStorageFile,
      130, "kest::tarnix::zeb::BitmapStorageWin32::openBitmapFile", "ZEB"};
  const std::vector<FailingCallback> cases = {
      // First, so that bitmap 5 has file id 1.
      {"open_file",
       [](zeb_storage* s) {
         const char* path = nullptr;
         return zeb_storage_open_bitmap_file(s, 5, 2, &path);
       },
       {cannotOpen}},
      {"create_file",
       [](zeb_storage* s) {
         // Bitmap 5 is already in the storage, and a second one with that id would be reported as
         // a duplicate; hence 6.
         const zeb_bitmap_info info = grayBitmap(6);
         return zeb_storage_new_bitmap(s, &info);
       },
       {}},
      {"close_file",
       [](zeb_storage* s) { return zeb_storage_close_bitmap_file(s, 5, 2); },
       {}},
      {"delete_file",
       [](zeb_storage* s) { return zeb_storage_remove_bitmap(s, 5); },
       {}},
      {"delete_files",
       [](zeb_storage* s) {
         const int32_t ids[] = {5};
         return zeb_storage_remove_bitmaps(s, ids, 1);
       },
       {}},
  };
  for (const FailingCallback& c : cases) {
    SCOPED_TRACE(c.callback);
    // Bitmap 5 has to be created with working callbacks; the failing answer is set only
    // afterwards.
    files.answers.clear();
    add(5);
    files.answers[c.callback] = Answer::kFail;
    EXPECT_EQ(c.call(storage), ZEB_FILE_MANAGER_FAILED);
    std::vector<SeenReport> expected = {callbackFailed(c.callback)};
    expected.insert(expected.end(), c.storageReports.begin(),
                    c.storageReports.end());
    EXPECT_EQ(lastReports(), expected);
    // The watch has gathered since the last take(), so equality here also shows that add(5)
    // reported nothing.
    EXPECT_EQ(watch.take(), expected);
    // The storage is still usable.
    files.answers.clear();
    // The statuses are ignored because either bitmap may be absent: 6 is created in one case only.
    // What these calls report is dropped by the take() below, so that the next case starts with an
    // empty watch.
    zeb_storage_remove_bitmap(storage, 5);
    zeb_storage_remove_bitmap(storage, 6);
    watch.take();
  }
  // A failed create still registers the bitmap, with file id -1; removing
  // it, alone or with a bitmap that has a file, asks the host to delete
  // only files it made.
  const struct {
    const char* road;
    bool withOther;  // bitmap 8, which has a file, goes in the same call
    std::function<zeb_status(zeb_storage*)> remove;
  } roads[] = {
      {"remove_bitmap", false,
       [](zeb_storage* s) { return zeb_storage_remove_bitmap(s, 7); }},
      {"remove_bitmaps", true,
       [](zeb_storage* s) {
         const int32_t ids[] = {7, 8};
         return zeb_storage_remove_bitmaps(s, ids, 2);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    add(8);
    // Read before the failing create of bitmap 7, and not written as a number, because the file id
    // depends on how many files the cases above created.
    const int32_t otherFile = files.lastCreatedId;
    files.answers["create_file"] = Answer::kFail;
    const zeb_bitmap_info info = grayBitmap(7);
    EXPECT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_FILE_MANAGER_FAILED);
    files.answers.clear();
    int32_t type = 0;
    EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 7, &type), ZEB_OK);
    EXPECT_EQ(type, ZEB_BITMAP_GRAY);
    files.deletedIds.clear();
    EXPECT_EQ(road.remove(storage), ZEB_OK);
    EXPECT_THAT(lastReports(), ::testing::ElementsAre());
    // The id -1 must not reach the host: removing 7 alone deletes nothing, and removing 7 and 8
    // deletes only the file of 8.
    EXPECT_EQ(files.deletedIds, road.withOther ? std::vector<int32_t>{otherFile}
                                               : std::vector<int32_t>{});
    // On the first road bitmap 8 is still there, and the next round's add(8) would fail on the
    // duplicate id.
    if (!road.withOther) {
      EXPECT_EQ(zeb_storage_remove_bitmap(storage, 8), ZEB_OK);
    }
    watch.take();
  }
}

// A callback may say why it fails; the reason belongs to that one callback
// and to no later one, and outside a callback it is no reason at all.
TEST_F(CFileManagerTest, AFailingCallbacksReasonIsInItsReportOnly) {
  add(5);
  // Must not turn up in the close_file failure that follows.
  zeb_set_failure_reason("said outside any call");
  // This open_file gives a reason and yet succeeds. The second close_file failure, coming right
  // after it, must not pick that reason up.
  files.answers["open_file"] = Answer::kSucceedWithReason;
  files.answers["close_file"] = Answer::kFail;
  EXPECT_EQ(zeb_storage_close_bitmap_file(storage, 5, ZEB_FILE_MODE_READ),
            ZEB_FILE_MANAGER_FAILED);
  EXPECT_THAT(lastReports(), ElementsAre(callbackFailed("close_file")));
  const char* path = nullptr;
  EXPECT_EQ(zeb_storage_open_bitmap_file(storage, 5, ZEB_FILE_MODE_READ, &path),
            ZEB_OK);
  EXPECT_EQ(zeb_storage_close_bitmap_file(storage, 5, ZEB_FILE_MODE_READ),
            ZEB_FILE_MANAGER_FAILED);
  EXPECT_THAT(lastReports(), ElementsAre(callbackFailed("close_file")));
  files.answers["delete_files"] = Answer::kFailWithReason;
  const int32_t ids[] = {5};
  EXPECT_EQ(zeb_storage_remove_bitmaps(storage, ids, 1),
            ZEB_FILE_MANAGER_FAILED);
  EXPECT_THAT(lastReports(),
              ElementsAre(callbackFailed("delete_files", "the disk is full")));
  watch.take();
}

TEST_F(CFileManagerTest, WithoutDeleteFilesEachFileIsDeletedAlone) {
  // Opening anew releases the storage SetUp made, which is why one release is already counted on
  // the next line.
  open(files.callbacks(false));
  EXPECT_EQ(files.releases, 1);  // the first storage's file manager
  files.releases = 0;
  add(1);
  add(2);
  add(3);
  files.answers["delete_file"] = Answer::kFail;
  const int32_t ids[] = {3, 1, 2};
  EXPECT_EQ(zeb_storage_remove_bitmaps(storage, ids, 3),
            ZEB_FILE_MANAGER_FAILED);
  // The first failure does not stop the rest: all three files are tried, in the order of the ids
  // given, and each failure has its own report under a single status.
  EXPECT_THAT(files.deletedIds, ElementsAre(3, 1, 2));
  EXPECT_EQ(lastReports(),
            std::vector<SeenReport>(3, callbackFailed("delete_file")));
}

// The exception must not cross the C interface. The report names the function the host called, not
// the callback, and for a runtime_error it carries the exception's text.
TEST_F(CFileManagerTest, AnExceptionFromACallbackBecomesAStatus) {
  const struct {
    Answer answer;
    zeb_status status;
    SeenReport report;
  } cases[] = {
      {Answer::kThrowRuntimeError, ZEB_INTERNAL_ERROR,
       cReport(kLineInternalError, "zeb_storage_new_bitmap",
               "Internal error [disk on fire]")},
      {Answer::kThrowBadAlloc, ZEB_OUT_OF_MEMORY,
       cReport(kLineOutOfMemory, "zeb_storage_new_bitmap", "Out of memory")},
  };
  int32_t id = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report.message);
    files.answers["create_file"] = c.answer;
    const zeb_bitmap_info info = grayBitmap(id);
    EXPECT_EQ(zeb_storage_new_bitmap(storage, &info), c.status);
    EXPECT_THAT(lastReports(), ElementsAre(c.report));
    EXPECT_THAT(watch.take(), ElementsAre(c.report));
    // The storage is not left locked or broken.
    files.answers.clear();
    add(id + 1);
    int32_t type = 0;
    EXPECT_EQ(zeb_storage_get_bitmap_type(storage, id + 1, &type), ZEB_OK);
    EXPECT_EQ(type, ZEB_BITMAP_GRAY);
    // Each case uses two ids, 30 and 31, then 32 and 33, so no create meets an id used before.
    id += 2;
  }
}

TEST_F(CFileManagerTest,
       AStreamKeptPastItsStorageWorksAndHoldsTheFileManagerUntilClosed) {
  add(5);
  zeb_stream* stream = nullptr;
  ASSERT_EQ(zeb_storage_open_bitmap(storage, 5, 1, 1, &stream), ZEB_OK);
  zeb_storage_release(storage);
  storage = nullptr;
  // The open stream still needs close_file, so releasing the storage does not yet release the file
  // manager.
  EXPECT_EQ(files.releases, 0);

  EXPECT_EQ(zeb_stream_write(stream, "abcd", 4), ZEB_OK);
  EXPECT_EQ(zeb_stream_seek(stream, 1), ZEB_OK);
  char back[3] = {};
  EXPECT_EQ(zeb_stream_read(stream, back, 3), ZEB_OK);
  // Four bytes written, then a seek to offset 1, leave "bcd" to read. The buffer has no
  // terminating zero, hence the explicit length.
  EXPECT_EQ(std::string(back, 3), "bcd");
  int64_t size = 0;
  EXPECT_EQ(zeb_stream_size(stream, &size), ZEB_OK);
  EXPECT_EQ(size, 4);
  files.answers["close_file"] = Answer::kFail;
  // A failing close_file is reported, but the stream counts as closed all the same and lets go of
  // the file manager.
  EXPECT_EQ(zeb_stream_close(stream), ZEB_FILE_MANAGER_FAILED);
  EXPECT_THAT(lastReports(), ElementsAre(callbackFailed("close_file")));
  EXPECT_THAT(files.closedModes, ElementsAre(ZEB_FILE_MODE_WRITE));
  // Closing gave the file back: nothing holds the file manager any more.
  EXPECT_EQ(files.releases, 1);

  // The stream's own failures after its storage is gone are reported as
  // ever: it is closed now.
  int32_t isOpen = 1;
  // isOpen starts at 1, so the 0 below must have been written by the call.
  EXPECT_EQ(zeb_stream_is_open(stream, &isOpen), ZEB_OK);
  EXPECT_EQ(isOpen, 0);
  const char* name = nullptr;
  EXPECT_EQ(zeb_stream_get_file_name(stream, &name), ZEB_REPORTED);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(lastReports().at(0).message, "File stream not yet opened.");
  zeb_stream_release(stream);
  EXPECT_EQ(files.releases, 1);
  files.releases = 0;  // TearDown's storage is a new one
  open(files.callbacks());
}

// open_file gives its path once: a second zeb_path_set is ignored, and so
// are NULL arguments.
TEST(CPathSetTest, TheFirstPathGivenIsKept) {
  struct Twice {
    static int32_t create(void*, const char*, int32_t* fileId) {
      *fileId = 1;
      return 0;
    }
    static int32_t open(void*, int32_t, int32_t, zeb_path_out* path) {
      // The two calls with NULL come before the first real path, to show that they neither fail
      // nor use up the one chance to set it.
      zeb_path_set(path, nullptr);
      zeb_path_set(nullptr, "nowhere");
      zeb_path_set(path, "first");
      zeb_path_set(path, "second");
      return 0;
    }
    static int32_t close(void*, int32_t, int32_t) { return 0; }
    static int32_t remove(void*, int32_t) { return 0; }
  };
  // Only the four callbacks below are set; the remaining members keep what the initializer gives
  // them.
  zeb_file_manager manager = ZEB_FILE_MANAGER_INIT;
  manager.create_file = &Twice::create;
  manager.open_file = &Twice::open;
  manager.close_file = &Twice::close;
  manager.delete_file = &Twice::remove;
  zeb_storage* storage = nullptr;
  ASSERT_EQ(zeb_storage_create(&manager, &storage), ZEB_OK);
  const zeb_bitmap_info info = grayBitmap(4);
  ASSERT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_OK);
  const char* path = nullptr;
  EXPECT_EQ(zeb_storage_open_bitmap_file(storage, 4, ZEB_FILE_MODE_READ, &path),
            ZEB_OK);
  EXPECT_STREQ(path, "first");
  zeb_storage_release(storage);
}

}  // namespace
