// A host that runs in a legacy code page, as a Windows program without the
// UTF-8 manifest does: this program is built without one. Its paths are in
// that code page, and a folder whose path the code page cannot carry is
// refused at open, for its files could be neither created nor opened by
// the A file functions. Linux has no code page (a path is its bytes), so
// there each test says so and is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/scratch_directory.h"
#include "win32/win32_file.h"
#include "zeb_host/directory_file_manager.h"
#include "zeb_host/path_text.h"

namespace zeb_host {
namespace {

namespace fs = std::filesystem;
using Code = FileManagerErrorCode;

constexpr char kNoCodePage[] =
    "Linux has no code page: a path is its bytes, and every one is carried";

#if defined(_WIN32)
// Back to the first working folder however the test ends.
struct WorkingFolder {
  ~WorkingFolder() { fs::current_path(path); }
  fs::path path = fs::current_path();
};

// `wide` in the process's code page, or "" when the code page lacks one of
// its characters.
std::string inCodePage(const std::wstring& wide) {
  BOOL lossy = FALSE;
  char text[256];
  const int size = WideCharToMultiByte(
      CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()),
      text, sizeof text, nullptr, &lossy);
  return size <= 0 || lossy ? std::string() : std::string(text, size);
}
#endif

TEST(DirectoryFileCodePageTest, TheProgramRunsInALegacyCodePage) {
#if defined(_WIN32)
  EXPECT_NE(GetACP(), static_cast<UINT>(CP_UTF8))
      << "built without the UTF-8 manifest";
  EXPECT_EQ(pathTextCodePage(), GetACP());
#else
  GTEST_SKIP() << kNoCodePage;
#endif
}

// The folder is reached through the working folder, whose name (an emoji,
// which no legacy code page has) the host could not even have typed.
TEST(DirectoryFileCodePageTest, OpenRefusesAFolderTheCodePageCannotCarry) {
#if defined(_WIN32)
  zeb_test::ScratchDirectory scratch{"zeb-dirfm-cp"};
  const fs::path folder = scratch.path() / fs::path(L"store-\U0001F600");
  ASSERT_TRUE(fs::create_directory(folder));
  WorkingFolder working;
  fs::current_path(folder);
  const std::string reason =
      "the process's code page (" + std::to_string(GetACP()) +
      ") cannot carry a character of its path; a Windows host must run with "
      "the UTF-8 code page or name its folders in its own";
  FileManagerError error;
  EXPECT_EQ(DirectoryFileManager::open(".", &error), nullptr);
  EXPECT_EQ(error.code, Code::kUnreachableDirectory);
  EXPECT_EQ(error.message, "directory '.' cannot hold bitmaps: " + reason);
  std::string why;
  EXPECT_FALSE(DirectoryFileManager::isReachableDirectory(".", &why));
  EXPECT_EQ(why, reason);
#else
  GTEST_SKIP() << kNoCodePage;
#endif
}

// A folder named in the code page works, its path given in the code page.
TEST(DirectoryFileCodePageTest, AFolderNamedInTheCodePageHoldsFiles) {
#if defined(_WIN32)
  const std::wstring name = L"store-\u00E9\u00DF";
  const std::string text = inCodePage(name);
  if (text.empty()) {
    GTEST_SKIP() << "code page " << GetACP()
                 << " has no small e with acute or sharp s";
  }
  zeb_test::ScratchDirectory scratch{"zeb-dirfm-cp"};
  ASSERT_TRUE(fs::create_directory(scratch.path() / name));
  WorkingFolder working;
  fs::current_path(scratch.path());
  FileManagerError error;
  std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open(text, &error);
  ASSERT_NE(files, nullptr) << error.message;
  int fileId = 0;
  ASSERT_NE(files->createFile(0, "zeb_5_1_1_1_0_0_0.gray", fileId), nullptr)
      << files->lastError().message;
  std::string path;
  ASSERT_TRUE(files->getFile(fileId)->openFile(0, path));
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(handle);
  EXPECT_TRUE(
      fs::is_regular_file(scratch.path() / name / "zeb_5_1_1_1_0_0_0.gray"));
  EXPECT_TRUE(files->deleteFile(fileId)) << files->lastError().message;
#else
  GTEST_SKIP() << kNoCodePage;
#endif
}

}  // namespace
}  // namespace zeb_host
