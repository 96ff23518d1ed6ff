// The directory file manager never reaches a file outside its directory,
// whatever another process does to the directory and its files between
// the manager's answer and the stream's open: the move is made exactly
// there, after openFile has given the path and before the file functions
// open it, as the storage opens a bitmap's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "win32/win32_file.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_host {
namespace {

namespace fs = std::filesystem;
using kest::iface::filemanageri::kFileModeWrite;

class DirectoryFileManagerWallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(store_);
    ASSERT_TRUE(zeb_test::writeWholeFile(store_ / "a", "mine"));
    ASSERT_TRUE(zeb_test::writeWholeFile(victim_, "victim's"));
    files_ = DirectoryFileManager::open(store_.string());
    ASSERT_NE(files_, nullptr);
  }

  // The path of file 1, as the storage gets it to open the file.
  std::string pathOfFirst() {
    std::string path;
    EXPECT_TRUE(files_->getFile(1)->openFile(kFileModeWrite, path));
    return path;
  }

  // Writes "NEW!" through `path` as a bitmap stream does; the open's error,
  // or ERROR_SUCCESS.
  static DWORD writeAsAStream(const std::string& path) {
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(handle, "NEW!", 4, &written, nullptr));
    EXPECT_TRUE(CloseHandle(handle));
    return ERROR_SUCCESS;
  }

  zeb_test::ScratchDirectory scratch_{"zeb-dirfm-walls"};
  const fs::path store_ = scratch_.path() / "store";
  const fs::path moved_ = scratch_.path() / "moved";
  const fs::path victim_ = scratch_.path() / "victim";
  std::shared_ptr<DirectoryFileManager> files_;
};

#if defined(_WIN32)

// A held directory cannot be renamed on Windows: its path keeps naming it
// while the manager lives (and links need a privilege there).
TEST_F(DirectoryFileManagerWallsTest, TheDirectoryCannotBeRenamedWhileHeld) {
  const std::string path = pathOfFirst();
  EXPECT_FALSE(
      MoveFileExA(store_.string().c_str(), moved_.string().c_str(), 0));
  EXPECT_EQ(writeAsAStream(path), ERROR_SUCCESS);
  EXPECT_EQ(zeb_test::readWholeFile(store_ / "a"), "NEW!");
  files_.reset();
  EXPECT_TRUE(MoveFileExA(store_.string().c_str(), moved_.string().c_str(), 0))
      << "once the manager is gone";
}

#else

TEST_F(DirectoryFileManagerWallsTest, ALinkInPlaceOfAFileIsNeverOpened) {
  const std::string path = pathOfFirst();
  fs::remove(store_ / "a");
  fs::create_symlink(victim_, store_ / "a");
  EXPECT_EQ(writeAsAStream(path), DWORD{ERROR_CANT_RESOLVE_FILENAME});
  // Nor is it read through.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_CANT_RESOLVE_FILENAME});
  std::string again;
  EXPECT_FALSE(files_->getFile(1)->openFile(kFileModeWrite, again));
  EXPECT_EQ(again, "");
  // Deleting it deletes the link, never what it points to.
  EXPECT_FALSE(files_->deleteFile(1));
  EXPECT_EQ(zeb_test::readWholeFile(victim_), "victim's");
  EXPECT_TRUE(fs::is_symlink(store_ / "a"));
}

// The directory renamed and another made in its place, with a file of the
// same name: every call keeps to the directory that was opened.
TEST_F(DirectoryFileManagerWallsTest, ARenamedDirectoryIsTheOneWorkedIn) {
  const std::string path = pathOfFirst();
  fs::rename(store_, moved_);
  fs::create_directory(store_);
  ASSERT_TRUE(zeb_test::writeWholeFile(store_ / "a", "made"));
  // To the stream, the file manager's path names the file it was given.
  EXPECT_EQ(writeAsAStream(path), ERROR_SUCCESS);
  EXPECT_EQ(zeb_test::readWholeFile(moved_ / "a"), "NEW!");
  int created = 0;
  EXPECT_NE(files_->createFile(0, "b", created), nullptr);
  EXPECT_TRUE(fs::exists(moved_ / "b"));
  EXPECT_TRUE(files_->deleteFile(1));
  EXPECT_FALSE(fs::exists(moved_ / "a"));
  EXPECT_FALSE(fs::exists(store_ / "b"));
  EXPECT_EQ(zeb_test::readWholeFile(store_ / "a"), "made");
  // A file object outlives the manager, and so does its directory.
  const auto file = files_->getFile(created);
  files_.reset();
  std::string later;
  ASSERT_TRUE(file->openFile(kFileModeWrite, later));
  EXPECT_EQ(writeAsAStream(later), ERROR_SUCCESS);
  EXPECT_EQ(zeb_test::readWholeFile(moved_ / "b"), "NEW!");
}

#endif

}  // namespace
}  // namespace zeb_host
