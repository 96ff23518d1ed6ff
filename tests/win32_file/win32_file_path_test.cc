// How the file functions read a path's text before they look at the file
// system, and what they leave in the last error when they succeed: the
// layer's answers are Windows' answers, with kernel32 under Wine as the
// oracle.
#include <gtest/gtest.h>

#include <string>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

namespace win32_file_test {
namespace {

constexpr char kContents[] = "0123456789";
// Stands in for whatever an earlier call left in the last error.
constexpr DWORD kEarlierError = ERROR_SHARING_VIOLATION;
// The longest name the ANSI file functions take (MAX_PATH).
constexpr std::size_t kMaxPath = 260;

class Win32FilePathTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeWholeFile(file_, kContents));
    ASSERT_TRUE(makeDirectory(childPath(dir_, "sub")));
  }

  // The error of opening `path` for reading, ERROR_SUCCESS when it opened.
  static DWORD openError(const std::string& path) {
    SetLastError(kEarlierError);
    const ScopedHandle handle(openLikeStream(path, GENERIC_READ));
    return handle.valid() ? ERROR_SUCCESS : GetLastError();
  }

  // The error of reading `path`'s attributes, ERROR_SUCCESS when it worked.
  static DWORD attributesError(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SetLastError(kEarlierError);
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)
               ? ERROR_SUCCESS
               : GetLastError();
  }

  zeb_test::ScratchDirectory dir_{kScratchPrefix};
  const std::string file_ = childPath(dir_, "data.bin");
};

TEST_F(Win32FilePathTest, TheTextOfThePathIsReadAsWindowsReadsIt) {
  struct Case {
    const char* label;
    std::string path;
    DWORD open;        // CreateFileA for reading
    DWORD attributes;  // GetFileAttributesExA
  };
  const std::string s(1, '/');
  const std::string dir = dir_.path().string();
  const Case cases[] = {
      {"empty", "", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {"the file", file_, ERROR_SUCCESS, ERROR_SUCCESS},
      {"'..' after a missing folder", dir + s + "absent" + s + ".." + s + "data.bin",
       ERROR_SUCCESS, ERROR_SUCCESS},
      {"'..' after the file itself", file_ + s + ".." + s + "data.bin", ERROR_SUCCESS,
       ERROR_SUCCESS},
      {"'..' after a folder", dir + s + "sub" + s + ".." + s + "data.bin",
       ERROR_SUCCESS, ERROR_SUCCESS},
      {"'.' and doubled separators", dir + s + "." + s + s + "data.bin", ERROR_SUCCESS,
       ERROR_SUCCESS},
      {"a trailing dot", file_ + ".", ERROR_SUCCESS, ERROR_SUCCESS},
      {"trailing dots and blanks", file_ + ". . ", ERROR_SUCCESS, ERROR_SUCCESS},
      {"a folder with a trailing dot", dir + s + "sub." + s + ".." + s + "data.bin",
       ERROR_SUCCESS, ERROR_SUCCESS},
      {"'..' to a missing file", file_ + s + ".." + s + "absent.bin",
       ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {"a trailing separator after the file", file_ + s, ERROR_INVALID_NAME,
       ERROR_PATH_NOT_FOUND},
      {"a trailing separator after a folder", dir + s + "sub" + s,
       ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"a trailing separator after a missing name", dir + s + "absent" + s,
       ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {"a file as a folder", file_ + s + "x", ERROR_PATH_NOT_FOUND,
       ERROR_PATH_NOT_FOUND},
      // In the working directory: no directory part to look for.
      {"a missing file without a directory part", "zeb-absent-file.bin",
       ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << ": '" << c.path << "'");
    EXPECT_EQ(openError(c.path), c.open);
    EXPECT_EQ(attributesError(c.path), c.attributes);
  }
  EXPECT_EQ(readWholeFile(file_), kContents);
}

// A file whose path is `length` characters long, in folders of the scratch
// directory.
std::string pathOfLength(const zeb_test::ScratchDirectory& dir,
                         std::size_t length) {
  std::string path = dir.path().string();
  const std::string separator(1, path.find('\\') != std::string::npos ? '\\' : '/');
  // Folders of 100 characters keep every name well within what file
  // systems allow.
  while (length - path.size() > 120) {
    path += separator + std::string(100, 'd');
    makeDirectory(path);
  }
  path += separator;
  path += std::string(length - path.size(), 'f');
  return path;
}

TEST_F(Win32FilePathTest, ALongerPathThanMaxPathIsOutOfRange) {
  struct Case {
    std::size_t length;
    DWORD error;
  };
  const Case cases[] = {
      {kMaxPath - 1, ERROR_SUCCESS},
      {kMaxPath, ERROR_SUCCESS},
      {kMaxPath + 1, ERROR_FILENAME_EXCED_RANGE},
      {kMaxPath + 40, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path = pathOfLength(dir_, c.length);
    ASSERT_EQ(path.size(), c.length);
    // Made through the wide file functions, which know no such limit.
    ASSERT_TRUE(writeWholeFile(path, kContents));
    EXPECT_EQ(openError(path), c.error);
    EXPECT_EQ(attributesError(path), c.error);
  }
}

TEST_F(Win32FilePathTest, AnOpenThatWorksClearsTheLastError) {
  for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE},
                             GENERIC_READ | GENERIC_WRITE}) {
    SCOPED_TRACE(accessName(access));
    SetLastError(kEarlierError);
    const ScopedHandle handle(openLikeStream(file_, access));
    ASSERT_TRUE(handle.valid());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  }
}

// The other functions leave the last error alone when they succeed, also
// a read that stops short at the end of the file.
TEST_F(Win32FilePathTest, TheOtherFunctionsKeepTheLastErrorWhenTheySucceed) {
  const HANDLE handle = openLikeStream(file_, GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  char buffer[16];
  DWORD count = 0;
  LARGE_INTEGER size;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  struct Case {
    const char* label;
    bool (*call)(HANDLE, const std::string&, char*, DWORD*, LARGE_INTEGER*,
                 WIN32_FILE_ATTRIBUTE_DATA*);
  };
  const Case cases[] = {
      {"SetFilePointer",
       [](HANDLE h, const std::string&, char*, DWORD*, LARGE_INTEGER*,
          WIN32_FILE_ATTRIBUTE_DATA*) {
         return SetFilePointer(h, 2, nullptr, FILE_BEGIN) == 2;
       }},
      {"ReadFile",
       [](HANDLE h, const std::string&, char* b, DWORD* n, LARGE_INTEGER*,
          WIN32_FILE_ATTRIBUTE_DATA*) {
         return ReadFile(h, b, 4, n, nullptr) && *n == 4;
       }},
      {"ReadFile across the end",
       [](HANDLE h, const std::string&, char* b, DWORD* n, LARGE_INTEGER*,
          WIN32_FILE_ATTRIBUTE_DATA*) {
         return ReadFile(h, b, 16, n, nullptr) && *n == 4;
       }},
      {"WriteFile",
       [](HANDLE h, const std::string&, char*, DWORD* n, LARGE_INTEGER*,
          WIN32_FILE_ATTRIBUTE_DATA*) {
         return WriteFile(h, "ab", 2, n, nullptr) && *n == 2;
       }},
      {"GetFileSizeEx",
       [](HANDLE h, const std::string&, char*, DWORD*, LARGE_INTEGER* s,
          WIN32_FILE_ATTRIBUTE_DATA*) {
         return GetFileSizeEx(h, s) && s->QuadPart == 12;
       }},
      {"GetFileAttributesExA",
       [](HANDLE, const std::string& path, char*, DWORD*, LARGE_INTEGER*,
          WIN32_FILE_ATTRIBUTE_DATA* d) {
         return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, d) &&
                d->nFileSizeLow == 12;
       }},
      {"CloseHandle",
       [](HANDLE h, const std::string&, char*, DWORD*, LARGE_INTEGER*,
          WIN32_FILE_ATTRIBUTE_DATA*) { return CloseHandle(h) != FALSE; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetLastError(kEarlierError);
    EXPECT_TRUE(c.call(handle, file_, buffer, &count, &size, &data));
    EXPECT_EQ(GetLastError(), kEarlierError);
  }
}

}  // namespace
}  // namespace win32_file_test
