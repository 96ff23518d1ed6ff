// A storage over the directory file manager in a folder whose name and
// parents' names are outside ASCII: the whole road of a bitmap, and the
// next run's recovery, through the C interface. Paths are UTF-8 on both
// builds (on Windows this program runs in the UTF-8 code page).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "c_test_support.h"
#include "kest/tarnix/zeb/zeb_storage_c.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using zeb_c_test::grayBitmap;
using zeb_c_test::lastReports;

// é, ß, a CJK character and an emoji.
const char kFolders[] = "dir-\xC3\xA9/\xC3\x9F/\xE4\xB8\xAD/\xF0\x9F\x98\x80";
const char kName[] = "zeb_5_4_2_17_300_150_4.gray";

struct Listed {
  int32_t fileId;
  std::string name;
};

std::vector<Listed> listed(zeb_storage* storage) {
  std::vector<Listed> files;
  EXPECT_EQ(
      zeb_storage_list_files(
          storage,
          [](void* user, int32_t id, const char* name) -> int32_t {
            static_cast<std::vector<Listed>*>(user)->push_back({id, name});
            return 0;
          },
          &files),
      ZEB_OK);
  return files;
}

TEST(FolderNamesTest, AStoreInAFolderNamedOutsideAsciiRunsTheRoad) {
  zeb_test::ScratchDirectory scratch{"zeb-c-folder-names"};
  const fs::path folder = scratch.path() / fs::u8path(kFolders);
  ASSERT_TRUE(fs::create_directories(folder));
  const std::string directory = folder.u8string();

  zeb_storage* storage = nullptr;
  ASSERT_EQ(zeb_storage_open_directory(directory.c_str(), &storage), ZEB_OK);
  const zeb_bitmap_info info = grayBitmap(17);
  ASSERT_EQ(zeb_storage_new_bitmap(storage, &info), ZEB_OK);
  zeb_stream* stream = nullptr;
  ASSERT_EQ(zeb_storage_open_bitmap(storage, 17, 0, 1, &stream), ZEB_OK);
  EXPECT_EQ(zeb_stream_write(stream, "pixels!!", 8), ZEB_OK);
  EXPECT_EQ(zeb_stream_close(stream), ZEB_OK);
  zeb_stream_release(stream);
  zeb_storage_release(storage);
  EXPECT_EQ(zeb_test::readWholeFile(folder / kName), "pixels!!");

  // The next run finds the bitmap by its file alone.
  storage = nullptr;
  ASSERT_EQ(zeb_storage_open_directory(directory.c_str(), &storage), ZEB_OK);
  const std::vector<Listed> files = listed(storage);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, kName);
  EXPECT_EQ(zeb_storage_bitmap_recovered(storage, files[0].name.c_str(),
                                         files[0].fileId),
            ZEB_OK);
  stream = nullptr;
  ASSERT_EQ(zeb_storage_open_bitmap(storage, 17, 1, 0, &stream), ZEB_OK);
  char pixels[8] = {};
  EXPECT_EQ(zeb_stream_read(stream, pixels, 8), ZEB_OK);
  EXPECT_EQ(std::string(pixels, 8), "pixels!!");
  EXPECT_EQ(zeb_stream_close(stream), ZEB_OK);
  zeb_stream_release(stream);
  EXPECT_EQ(zeb_storage_remove_bitmap(storage, 17), ZEB_OK);
  EXPECT_THAT(lastReports(), ElementsAre());
  zeb_storage_release(storage);
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
