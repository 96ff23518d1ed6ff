// A storage over the library's directory file manager: a create or delete
// that the directory file manager refuses is reported with its reason and
// gives ZEB_FILE_MANAGER_FAILED, and the storage goes on as after that
// failure.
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

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using zeb_c_test::cReport;
using zeb_c_test::DiagnosticsWatch;
using zeb_c_test::grayBitmap;
using zeb_c_test::lastReports;
using zeb_c_test::SeenReport;

constexpr int kLineDirectoryFileManagerFailed = 60;

SeenReport callFailed(const std::string& call, const std::string& reason) {
  const std::string function = "DirectoryFileManager." + call;
  return cReport(kLineDirectoryFileManagerFailed, function,
                 "File manager call failed [call=" + function +
                     ", reason=" + reason + "]");
}

// The file name the storage gives grayBitmap(id).
std::string nameOf(int32_t id) {
  return "zeb_5_4_2_" + std::to_string(id) + "_300_150_4.gray";
}

std::vector<std::string> heldNames(zeb_storage* storage) {
  std::vector<std::string> names;
  EXPECT_EQ(zeb_storage_list_files(
                storage,
                [](void* user, int32_t, const char* name) -> int32_t {
                  static_cast<std::vector<std::string>*>(user)->push_back(name);
                  return 0;
                },
                &names),
            ZEB_OK);
  return names;
}

class DirectoryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        zeb_storage_open_directory(folder.path().string().c_str(), &storage),
        ZEB_OK);
  }
  void TearDown() override { zeb_storage_release(storage); }

  void add(int32_t id) {
    const zeb_bitmap_info info = grayBitmap(id);
    ASSERT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_OK);
  }
  // The full path of bitmap `id`'s file, as the directory file manager
  // spells it.
  std::string pathOf(int32_t id) {
    const char* path = nullptr;
    EXPECT_EQ(
        zeb_storage_open_bitmap_file(storage, id, ZEB_FILE_MODE_READ, &path),
        ZEB_OK);
    const std::string kept = path;
    EXPECT_EQ(zeb_storage_close_bitmap_file(storage, id, ZEB_FILE_MODE_READ),
              ZEB_OK);
    return kept;
  }

  // The same file as the file manager's messages name it: in the folder's
  // own path, not in the path that reaches the folder it holds open.
  std::string shownPathOf(int32_t id) {
    return (fs::canonical(folder.path()) / nameOf(id)).string();
  }

  zeb_test::ScratchDirectory folder{"zeb-c-directory-files"};
  zeb_storage* storage = nullptr;
  DiagnosticsWatch watch;
};

TEST_F(DirectoryFilesTest, ACreateThatIsRefusedIsReportedAndMakesNoFile) {
  add(1);
  const std::string one = pathOf(1);
  const std::string directory = one.substr(0, one.size() - nameOf(1).size());
  const struct {
    const char* what;
    // Puts something in the way of bitmap 2's file.
    std::function<void(const std::string&)> block;
  } cases[] = {
      {"a file of someone else's",
       [](const std::string& path) {
         zeb_test::writeWholeFile(path, "theirs");
       }},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = directory + nameOf(2);
    c.block(path);
    const zeb_bitmap_info info = grayBitmap(2);
    EXPECT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_FILE_MANAGER_FAILED);
    const SeenReport expected =
        callFailed("createFile", "cannot create '" + nameOf(2) + "': '" +
                                     shownPathOf(2) + "' already exists");
    EXPECT_THAT(lastReports(), ElementsAre(expected));
    EXPECT_THAT(watch.take(), ElementsAre(expected));
    EXPECT_THAT(heldNames(storage), ElementsAre(nameOf(1)));

    // The storage registered the bitmap without a file, as after any failed
    // create; removing it with another one deletes only the other's file and
    // leaves what was in the way.
    int32_t type = 0;
    EXPECT_EQ(zeb_storage_get_bitmap_type(storage, 2, &type), ZEB_OK);
    EXPECT_EQ(type, ZEB_BITMAP_GRAY);
    const int32_t both[] = {2, 1};
    EXPECT_EQ(zeb_storage_remove_bitmaps(storage, both, 2), ZEB_OK);
    EXPECT_THAT(lastReports(), ElementsAre());
    EXPECT_FALSE(fs::exists(one));
    if (fs::is_directory(path)) {
      EXPECT_TRUE(fs::is_empty(path));
    } else {
      EXPECT_EQ(zeb_test::readWholeFile(path), "theirs");
    }
    add(3);
    EXPECT_EQ(zeb_storage_remove_bitmap(storage, 3), ZEB_OK);
    EXPECT_THAT(lastReports(), ElementsAre());
    fs::remove(path);
    add(1);
  }
  EXPECT_THAT(watch.take(), ElementsAre());
}

TEST_F(DirectoryFilesTest, ADeleteThatIsRefusedIsReportedAndLeavesTheFolder) {
  const struct {
    const char* call;
    int32_t blocked;  // the bitmap whose file a folder replaces
    int32_t other;    // a bitmap removed in the same call, or 0
    std::function<zeb_status(zeb_storage*)> remove;
  } cases[] = {
      {"deleteFile", 5, 0,
       [](zeb_storage* s) { return zeb_storage_remove_bitmap(s, 5); }},
      {"deleteFiles", 7, 8,
       [](zeb_storage* s) {
         const int32_t ids[] = {8, 7};
         return zeb_storage_remove_bitmaps(s, ids, 2);
       }},
  };
  std::vector<std::string> held;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    add(c.blocked);
    const std::string blocked = pathOf(c.blocked);
    std::string other;
    if (c.other != 0) {
      add(c.other);
      other = pathOf(c.other);
    }
    // A folder with a file in it now stands where the bitmap's file was.
    ASSERT_TRUE(fs::remove(blocked));
    ASSERT_TRUE(fs::create_directory(blocked));
    zeb_test::writeWholeFile(blocked + "/inside", "kept");

    EXPECT_EQ(c.remove(storage), ZEB_FILE_MANAGER_FAILED);
    const SeenReport expected =
        callFailed(c.call, "cannot delete '" + shownPathOf(c.blocked) +
                               "': it is no longer a regular file");
    EXPECT_THAT(lastReports(), ElementsAre(expected));
    EXPECT_THAT(watch.take(), ElementsAre(expected));
    EXPECT_EQ(zeb_test::readWholeFile(blocked + "/inside"), "kept");
    // The other file of the same call is deleted all the same.
    if (c.other != 0) {
      EXPECT_FALSE(fs::exists(other));
    }
    // The storage forgot the bitmap, as after any failed delete; the
    // directory file manager keeps holding the name it could not delete.
    int32_t type = 0;
    EXPECT_EQ(zeb_storage_get_bitmap_type(storage, c.blocked, &type),
              ZEB_REPORTED);
    watch.take();
    held.push_back(nameOf(c.blocked));
    EXPECT_EQ(heldNames(storage), held);
  }
}

TEST_F(DirectoryFilesTest, AFileThatAStreamHoldsIsNotDeletedOnAnyPlatform) {
  add(9);
  const std::string path = pathOf(9);
  zeb_stream* stream = nullptr;
  ASSERT_EQ(zeb_storage_open_bitmap(storage, 9, 0, 1, &stream), ZEB_OK);
  EXPECT_EQ(zeb_stream_write(stream, "abc", 3), ZEB_OK);

  EXPECT_EQ(zeb_storage_remove_bitmap(storage, 9), ZEB_FILE_MANAGER_FAILED);
  const SeenReport expected =
      callFailed("deleteFile", "cannot delete '" + shownPathOf(9) +
                                   "': Sharing violation (32)");
  EXPECT_THAT(lastReports(), ElementsAre(expected));
  EXPECT_THAT(watch.take(), ElementsAre(expected));
  // The stream goes on with the file it holds, which keeps what it wrote.
  EXPECT_EQ(zeb_stream_write(stream, "d", 1), ZEB_OK);
  EXPECT_EQ(zeb_stream_close(stream), ZEB_OK);
  zeb_stream_release(stream);
  EXPECT_EQ(zeb_test::readWholeFile(path), "abcd");
  EXPECT_THAT(heldNames(storage), ElementsAre(nameOf(9)));
  EXPECT_THAT(watch.take(), ElementsAre());
}

TEST_F(DirectoryFilesTest, AListingStopsWhereTheVisitorSays) {
  add(1);
  add(2);
  add(3);
  struct Visits {
    std::vector<std::string> names;
    std::size_t stopAfter;
  };
  for (const std::size_t stopAfter : {std::size_t{1}, std::size_t{2}}) {
    Visits visits{{}, stopAfter};
    EXPECT_EQ(zeb_storage_list_files(
                  storage,
                  [](void* user, int32_t, const char* name) -> int32_t {
                    auto* v = static_cast<Visits*>(user);
                    v->names.push_back(name);
                    return v->names.size() == v->stopAfter ? 5 : 0;
                  },
                  &visits),
              ZEB_OK);
    EXPECT_EQ(visits.names.size(), stopAfter);
    EXPECT_EQ(visits.names.front(), nameOf(1));
  }
}

// After each sequence of calls, what the folder holds, what the storage
// has registered and what the statuses said agree, also after a restart:
// a description registered twice keeps the one file, which its removal
// deletes.
TEST_F(DirectoryFilesTest,
       AfterEachSequenceTheFolderTheRegistryAndTheStatusesAgree) {
  const SeenReport exists{
      "Bitmap already exists [id=60]", zeb_c_test::kStorageFile, 168,
      "kest::tarnix::zeb::BitmapStorageWin32::newBitmap", "ZEB"};
  const struct {
    const char* what;
    bool strayFirst;  // a file of bitmap 60's name is in the folder at open
    std::function<void(zeb_storage*)> calls;
    std::vector<std::string> held;  // afterwards, and after a restart
  } cases[] = {
      {"registered twice, then removed",
       false,
       [&](zeb_storage* s) {
         const zeb_bitmap_info info = grayBitmap(60);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &info), ZEB_OK);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &info), ZEB_REPORTED);
         EXPECT_THAT(lastReports(), ElementsAre(exists));
         EXPECT_THAT(heldNames(s), ElementsAre(nameOf(60)));
         EXPECT_EQ(zeb_storage_remove_bitmap(s, 60), ZEB_OK);
       },
       {}},
      {"registered twice, then removed with another",
       false,
       [&](zeb_storage* s) {
         const zeb_bitmap_info info = grayBitmap(60);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &info), ZEB_OK);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &info), ZEB_REPORTED);
         const zeb_bitmap_info other = grayBitmap(61);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &other), ZEB_OK);
         const int32_t ids[] = {61, 60};
         EXPECT_EQ(zeb_storage_remove_bitmaps(s, ids, 2), ZEB_OK);
       },
       {}},
      {"registered twice, what was written stays",
       false,
       [&](zeb_storage* s) {
         const zeb_bitmap_info info = grayBitmap(60);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &info), ZEB_OK);
         zeb_stream* stream = nullptr;
         EXPECT_EQ(zeb_storage_open_bitmap(s, 60, 0, 1, &stream), ZEB_OK);
         EXPECT_EQ(zeb_stream_write(stream, "12345678", 8), ZEB_OK);
         EXPECT_EQ(zeb_stream_close(stream), ZEB_OK);
         zeb_stream_release(stream);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &info), ZEB_REPORTED);
         EXPECT_EQ(zeb_storage_open_bitmap(s, 60, 1, 0, &stream), ZEB_OK);
         char back[8] = {};
         EXPECT_EQ(zeb_stream_read(stream, back, 8), ZEB_OK);
         EXPECT_EQ(std::string(back, 8), "12345678");
         EXPECT_EQ(zeb_stream_close(stream), ZEB_OK);
         zeb_stream_release(stream);
       },
       {nameOf(60)}},
      // Not recovered, so not the bitmap's: the create is refused, and the
      // file stays as the status said.
      {"a file of the same name that was never registered",
       true,
       [&](zeb_storage* s) {
         const zeb_bitmap_info info = grayBitmap(60);
         EXPECT_EQ(zeb_storage_new_bitmap(s, &info), ZEB_FILE_MANAGER_FAILED);
         EXPECT_EQ(zeb_storage_remove_bitmap(s, 60), ZEB_OK);
       },
       {nameOf(60)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.strayFirst) {
      zeb_test::writeWholeFile(folder.pathOf(nameOf(60)), "stray");
      zeb_storage_release(storage);
      ASSERT_EQ(
          zeb_storage_open_directory(folder.path().string().c_str(), &storage),
          ZEB_OK);
    }
    c.calls(storage);
    EXPECT_EQ(heldNames(storage), c.held);
    std::vector<std::string> onDisk;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      onDisk.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(onDisk, c.held);
    // A restart finds what is on disk, and nothing else.
    zeb_storage* restarted = nullptr;
    ASSERT_EQ(
        zeb_storage_open_directory(folder.path().string().c_str(), &restarted),
        ZEB_OK);
    EXPECT_EQ(heldNames(restarted), c.held);
    zeb_storage_release(restarted);
    // Cleared for the next case.
    zeb_storage_remove_bitmap(storage, 60);
    for (const std::string& name : c.held) fs::remove(folder.pathOf(name));
    zeb_storage_release(storage);
    storage = nullptr;
    ASSERT_EQ(
        zeb_storage_open_directory(folder.path().string().c_str(), &storage),
        ZEB_OK);
    watch.take();
  }
}

}  // namespace
