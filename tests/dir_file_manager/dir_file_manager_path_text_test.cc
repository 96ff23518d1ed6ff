// The directory file manager's paths as the file functions' text: folders
// named outside ASCII, and the longest path those functions take. On
// Windows this program runs in the UTF-8 code page (its manifest), so a
// path's text is UTF-8 on both builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "win32/win32_file.h"
#include "zeb_host/directory_file_manager.h"
#include "zeb_host/path_text.h"

namespace zeb_host {
namespace {

namespace fs = std::filesystem;
using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::kFileModeWrite;
using Code = FileManagerErrorCode;

// A folder and its parents named with a Latin letter, a German one, a CJK
// character and an emoji (outside the Basic Multilingual Plane).
const char kFolders[] = "dir-\xC3\xA9/\xC3\x9F/\xE4\xB8\xAD/\xF0\x9F\x98\x80";

const std::string kSeparator(1, fs::path::preferred_separator);

// The text of `path` for the file functions: UTF-8 on both builds.
std::string textOf(const fs::path& path) { return path.u8string(); }

// Writes `contents` the way a bitmap stream does; the Win32 error, or 0.
DWORD writeLikeStream(const std::string& path, const std::string& contents) {
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(handle, contents.data(), static_cast<DWORD>(contents.size()),
                &written, nullptr);
  CloseHandle(handle);
  return wrote && written == contents.size() ? 0 : GetLastError();
}

// Reads what a bitmap stream would read; "" when it cannot open the file.
std::string readLikeStream(const std::string& path) {
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "";
  char buffer[64];
  DWORD read = 0;
  ReadFile(handle, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(handle);
  return std::string(buffer, read);
}

class DirectoryFilePathTextTest : public ::testing::Test {
 protected:
  zeb_test::ScratchDirectory scratch_{"zeb-dirfm-text"};
};

// Created, written and read by path, adopted again by a new manager as a
// host does on restart, and deleted: every step names the files the system
// shows under the folder's own names.
TEST_F(DirectoryFilePathTextTest, AFolderNamedOutsideAsciiHoldsFiles) {
  const fs::path folder = scratch_.path() / fs::u8path(kFolders);
  ASSERT_TRUE(fs::create_directories(folder));
  const std::string text = textOf(folder);
  FileManagerError error;
  std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open(text, &error);
  ASSERT_NE(files, nullptr) << error.message;
  EXPECT_EQ(files->directory(), textOf(fs::canonical(folder)));
  std::string reason = "unchanged";
  EXPECT_TRUE(DirectoryFileManager::isReachableDirectory(text, &reason));
  EXPECT_EQ(reason, "");

  int fileId = 0;
  const std::shared_ptr<IManagedFile> file =
      files->createFile(0, "zeb_5_4_1_17_0_0_0.gray", fileId);
  ASSERT_NE(file, nullptr) << files->lastError().message;
  std::string path;
  ASSERT_TRUE(file->openFile(kFileModeWrite, path));
  EXPECT_EQ(path, files->heldDirectory() + "zeb_5_4_1_17_0_0_0.gray");
  EXPECT_EQ(writeLikeStream(path, "abcd"), 0u);
  EXPECT_EQ(readLikeStream(path), "abcd");
  EXPECT_EQ(zeb_test::readWholeFile(folder / "zeb_5_4_1_17_0_0_0.gray"),
            "abcd");

  files = DirectoryFileManager::open(text, &error);
  ASSERT_NE(files, nullptr) << error.message;
  ASSERT_EQ(files->listFiles().size(), 1u);
  EXPECT_EQ(files->listFiles()[0].fileName, "zeb_5_4_1_17_0_0_0.gray");
  EXPECT_TRUE(files->deleteFile(files->listFiles()[0].fileId))
      << files->lastError().message;
  EXPECT_TRUE(fs::is_empty(folder));
}

// Bytes that are no UTF-8: on Windows (the UTF-8 code page) no text of
// the process's code page, so neither a folder nor a file name; on Linux a
// path is its bytes, and they name a folder and a file like any others.
TEST_F(DirectoryFilePathTextTest, BytesThatAreNoTextOfTheCodePage) {
  const std::string folder = textOf(scratch_.path()) + kSeparator + "s-\xFF";
  const std::string name = "f-\xFF";
#if defined(_WIN32)
  FileManagerError error;
  EXPECT_EQ(DirectoryFileManager::open(folder, &error), nullptr);
  EXPECT_EQ(error.code, Code::kUnreachableDirectory);
  EXPECT_EQ(error.message,
            "directory '" + folder +
                "' cannot hold bitmaps: its path is no text of the process's "
                "code page (65001)");
  std::string reason;
  EXPECT_TRUE(DirectoryFileManager::isReachableDirectory(folder, &reason))
      << "left for open() to refuse";
  std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open(textOf(scratch_.path()));
  ASSERT_NE(files, nullptr);
  int fileId = 0;
  EXPECT_EQ(files->createFile(0, name, fileId), nullptr);
  EXPECT_EQ(fileId, -1);
  EXPECT_EQ(files->lastError().code, Code::kInvalidName);
  EXPECT_EQ(files->lastError().message,
            "cannot create '" + name +
                "': the name is no text of the process's code page (65001)");
  EXPECT_TRUE(fs::is_empty(scratch_.path()));
#else
  ASSERT_TRUE(fs::create_directory(folder));
  FileManagerError error;
  std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open(folder, &error);
  ASSERT_NE(files, nullptr) << error.message;
  int fileId = 0;
  EXPECT_NE(files->createFile(0, name, fileId), nullptr)
      << files->lastError().message;
  EXPECT_TRUE(fs::is_regular_file(folder + kSeparator + name));
#endif
}

// The longest full path the file functions take is MAX_PATH characters;
// a longer one is refused at createFile with the code they would give, on
// both builds, and leaves nothing on disk.
TEST_F(DirectoryFilePathTextTest, CreateRefusesAPathOverMaxPath) {
  fs::path folder = scratch_.path();
  while (folder.native().size() < 150) folder /= std::string(60, 'd');
  ASSERT_TRUE(fs::create_directories(folder));
  std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open(textOf(folder));
  ASSERT_NE(files, nullptr);
  const std::size_t directory = files->directory().size();
  struct Case {
    std::size_t length;
    bool created;
  };
  for (const Case c :
       {Case{kMaxPathText - 1, true}, Case{kMaxPathText, true},
        Case{kMaxPathText + 1, false}, Case{kMaxPathText + 40, false}}) {
    SCOPED_TRACE(c.length);
    const std::string name(c.length - directory - 1, 'f');
    const std::string path = files->directory() + kSeparator + name;
    ASSERT_EQ(path.size(), c.length);
    int fileId = 0;
    const std::shared_ptr<IManagedFile> file =
        files->createFile(0, name, fileId);
    EXPECT_EQ(file != nullptr, c.created);
    if (c.created) {
      EXPECT_EQ(writeLikeStream(path, "data"), 0u);
      EXPECT_TRUE(files->deleteFile(fileId));
    } else {
      EXPECT_EQ(fileId, -1);
      EXPECT_EQ(files->lastError().code, Code::kFileSystem);
      EXPECT_EQ(files->lastError().message,
                "cannot create '" + path +
                    "': the path is longer than 260 characters (206)");
      EXPECT_EQ(writeLikeStream(path, "data"), ERROR_FILENAME_EXCED_RANGE)
          << "the streams refuse it too";
    }
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(folder / name, ignored));
  }
}

// A folder whose own path leaves no room for a file name within MAX_PATH
// could never hold one: open refuses it.
TEST_F(DirectoryFilePathTextTest, OpenRefusesAFolderTooLongForAnyFile) {
  fs::path base = scratch_.path();
  while (base.native().size() < 150) base /= std::string(60, 'd');
  struct Case {
    std::size_t length;
    bool opens;
  };
  for (const Case c :
       {Case{kMaxPathText - 2, true}, Case{kMaxPathText - 1, false},
        Case{kMaxPathText + 10, false}}) {
    SCOPED_TRACE(c.length);
    const fs::path folder =
        base / std::string(c.length - textOf(base).size() - 1, 'g');
    ASSERT_TRUE(fs::create_directories(folder));
    const std::string text = textOf(folder);
    ASSERT_EQ(text.size(), c.length);
    FileManagerError error;
    const bool opened = DirectoryFileManager::open(text, &error) != nullptr;
    EXPECT_EQ(opened, c.opens) << error.message;
    if (!c.opens) {
      const std::string reason =
          "its path is " + std::to_string(c.length) +
          " characters long, and the file functions take no path over 260 "
          "(206)";
      EXPECT_EQ(error.code, Code::kUnreachableDirectory);
      EXPECT_EQ(error.message,
                "directory '" + text + "' cannot hold bitmaps: " + reason);
      std::string why;
      EXPECT_FALSE(DirectoryFileManager::isReachableDirectory(text, &why));
      EXPECT_EQ(why, reason);
    }
    fs::remove(folder);
  }
}

}  // namespace
}  // namespace zeb_host
