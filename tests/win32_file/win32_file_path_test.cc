// How the file functions read a path's text before they look at the file
// system, and what they leave in the last error when they succeed. kernel32
// under Wine is the oracle for Windows' answers; the layer gives them where
// Windows and POSIX name the same file, and elsewhere opens the file POSIX
// names or refuses the path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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
  struct Answer {
    DWORD open;        // CreateFileA for reading
    DWORD attributes;  // GetFileAttributesExA
  };
  struct Case {
    const char* label;
    std::string path;
    Answer windows;
    // Where POSIX names no file or another one than Windows (kWindows when
    // both name the same file).
    Answer linux;
  };
  constexpr Answer kWindows{0xFFFFFFFFu, 0xFFFFFFFFu};
  constexpr Answer kInvalidName{ERROR_INVALID_NAME, ERROR_INVALID_NAME};
  constexpr Answer kNoPath{ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND};
  const std::string s(1, '/');
  const std::string dir = dir_.path().string();
  // The file's own path with its root doubled: `//tmp/...` on Linux, which
  // POSIX reads as `/tmp/...`; `\\users\...` for `C:\users\...`.
  const std::string doubledRoot =
      file_[0] == '/' ? s + file_ : "\\\\" + file_.substr(3);
  const Case cases[] = {
      {"empty", "", {ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND}, kWindows},
      {"the file", file_, {ERROR_SUCCESS, ERROR_SUCCESS}, kWindows},
      {"'..' after a missing folder",
       dir + s + "absent" + s + ".." + s + "data.bin",
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kNoPath},
      {"'..' after the file itself",
       file_ + s + ".." + s + "data.bin",
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kNoPath},
      {"'..' after a folder",
       dir + s + "sub" + s + ".." + s + "data.bin",
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kWindows},
      {"'.' and doubled separators",
       dir + s + "." + s + s + "data.bin",
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kWindows},
      {"a trailing dot",
       file_ + ".",
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kInvalidName},
      {"trailing dots and blanks",
       file_ + ". . ",
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kInvalidName},
      {"a folder with a trailing dot",
       dir + s + "sub." + s + ".." + s + "data.bin",
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kInvalidName},
      {"'..' after the file to a missing file",
       file_ + s + ".." + s + "absent.bin",
       {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
       kNoPath},
      {"'..' after a folder to a missing file",
       dir + s + "sub" + s + ".." + s + "absent.bin",
       {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
       kWindows},
      {"a trailing separator after the file",
       file_ + s,
       {ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND},
       kWindows},
      {"a trailing separator after a folder",
       dir + s + "sub" + s,
       {ERROR_ACCESS_DENIED, ERROR_SUCCESS},
       kWindows},
      {"a trailing separator after a missing name",
       dir + s + "absent" + s,
       {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
       kWindows},
      {"a file as a folder", file_ + s + "x", kNoPath, kWindows},
      {"the root alone", s, {ERROR_ACCESS_DENIED, ERROR_SUCCESS}, kWindows},
      // A network path: no server answers, and POSIX would read the root.
      {"the file's path with its root doubled",
       doubledRoot,
       {ERROR_PATH_NOT_FOUND, ERROR_BAD_DEV_TYPE},
       kWindows},
      {"a network path",
       s + s + "zeb-no-server" + s + "share" + s + "data.bin",
       {ERROR_PATH_NOT_FOUND, ERROR_BAD_DEV_TYPE},
       kWindows},
      {"a network path in backslashes",
       "\\\\zeb-no-server\\share\\data.bin",
       {ERROR_PATH_NOT_FOUND, ERROR_BAD_DEV_TYPE},
       kWindows},
      {"two separators alone",
       s + s,
       {ERROR_PATH_NOT_FOUND, ERROR_BAD_DEV_TYPE},
       kWindows},
      {"a server whose name starts with a dot",
       s + s + ".x" + s + "f",
       {ERROR_PATH_NOT_FOUND, ERROR_BAD_DEV_TYPE},
       kWindows},
      {"a device path's beginning alone", s + s + ".", kInvalidName, kWindows},
      // Device paths, which Windows opens.
      {"a device path",
       s + s + "." + s + "nul",
       {ERROR_SUCCESS, ERROR_BAD_DEV_TYPE},
       kInvalidName},
      {"a device path to the file",
       "\\\\?\\" + file_,
       {ERROR_SUCCESS, ERROR_SUCCESS},
       kInvalidName},
      // Names Windows reads otherwise or refuses.
      {"a stream of the file",
       file_ + ":s",
       {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
       kInvalidName},
      {"a control character", file_ + "\x1f", kInvalidName, kWindows},
      {"a device name with blanks before its extension",
       dir + s + "nul .txt",
       {ERROR_SUCCESS, ERROR_BAD_DEV_TYPE},
       kInvalidName},
      // In the working directory: no directory part to look for.
      {"a missing file without a directory part",
       "zeb-absent-file.bin",
       {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
       kWindows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << ": '" << c.path << "'");
#if defined(_WIN32)
    const Answer expected = c.windows;
#else
    const Answer expected = c.linux.open == kWindows.open ? c.windows : c.linux;
#endif
    EXPECT_EQ(openError(c.path), expected.open);
    EXPECT_EQ(attributesError(c.path), expected.attributes);
  }
  EXPECT_EQ(readWholeFile(file_), kContents);
}

// Which file a write through each path text reaches, with every file of
// the fixture read back afterwards. On Linux the folders whose names
// Windows reads otherwise (`s.`, `a/...`) and a link are made as a host's
// own POSIX calls would make them; a row then either writes where POSIX
// names, or is refused and leaves every file as it was.
TEST(Win32FilePathBytesTest, AWriteReachesTheFilePosixNamesOrNone) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  std::vector<std::string> files = {"s/f", "real/s/f", "real/inner/g"};
  ASSERT_TRUE(makeDirectory(childPath(dir, "s")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "a")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "real")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "real/inner")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "real/s")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "real/inner/d")));
#if !defined(_WIN32)
  // Windows cannot make these names, and symbolic links need a privilege
  // there (Wine makes none).
  ASSERT_TRUE(makeDirectory(childPath(dir, "s.")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "a/...")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "a/.../s")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "b ")));
  std::error_code linked;
  std::filesystem::create_directory_symlink("real/inner", dir.path() / "link",
                                            linked);
  ASSERT_FALSE(linked) << linked.message();
  std::filesystem::create_symlink("../real/inner/g", dir.path() / "s" / "tog",
                                  linked);
  ASSERT_FALSE(linked) << linked.message();
  files.insert(files.end(), {"s./f", "a/.../s/f", "s/f.", "s/f ", "s/f\\x",
                             "s/nul", "s/Com1.txt", "b /f"});
#endif
  // Where a write went: the fixture's file, or "" for none.
  struct Reached {
    DWORD error;
    const char* file;
  };
  struct Case {
    const char* path;
    Reached windows;
    Reached linux;
  };
  const Case cases[] = {
    // Windows drops the folder's trailing dot; POSIX names `s.`.
    {"s./f", {ERROR_SUCCESS, "s/f"}, {ERROR_INVALID_NAME, ""}},
    // Windows refuses the three dots; the layer must not make them "..".
    {"a/.../s/f", {ERROR_INVALID_NAME, ""}, {ERROR_INVALID_NAME, ""}},
    // The last name's trailing dot and blank, and a backslash, which
    // separates only on Windows.
    {"s/f.", {ERROR_SUCCESS, "s/f"}, {ERROR_INVALID_NAME, ""}},
    {"s/f ", {ERROR_SUCCESS, "s/f"}, {ERROR_INVALID_NAME, ""}},
    {"s/f\\x", {ERROR_PATH_NOT_FOUND, ""}, {ERROR_INVALID_NAME, ""}},
    {"s\\f", {ERROR_SUCCESS, "s/f"}, {ERROR_INVALID_NAME, ""}},
    // A device: Windows writes to it, POSIX to a file of that name.
    {"s/nul", {ERROR_SUCCESS, ""}, {ERROR_INVALID_NAME, ""}},
    // Where both read the same.
    {"s/./f", {ERROR_SUCCESS, "s/f"}, {ERROR_SUCCESS, "s/f"}},
    {"real/../s/f", {ERROR_SUCCESS, "s/f"}, {ERROR_SUCCESS, "s/f"}},
    {"real/inner/../s/f",
     {ERROR_SUCCESS, "real/s/f"},
     {ERROR_SUCCESS, "real/s/f"}},
#if !defined(_WIN32)
    // Windows would take `link` out of the text (`s/f`), POSIX goes to the
    // parent of the link's target (`real/s/f`).
    {"link/../s/f", {}, {ERROR_INVALID_NAME, ""}},
    {"link/inner/../../s/f", {}, {ERROR_INVALID_NAME, ""}},
    {"s/../link/../s/f", {}, {ERROR_INVALID_NAME, ""}},
    // A link that no ".." steps back over is followed by both, and a
    // folder behind it is a folder.
    {"link/d/../g", {}, {ERROR_SUCCESS, "real/inner/g"}},
    {"link/./g", {}, {ERROR_SUCCESS, "real/inner/g"}},
    // A link as the last name is not followed: any writer of a shared
    // folder can put one in place of a file.
    {"s/tog", {}, {ERROR_CANT_RESOLVE_FILENAME, ""}},
    {"link/../s/tog", {}, {ERROR_INVALID_NAME, ""}},
    // Windows keeps a folder's trailing blank (only the last name loses
    // its blanks); Windows cannot make such a folder itself.
    {"b /f", {}, {ERROR_SUCCESS, "b /f"}},
    // Windows opens the serial port, which a test machine may not have.
    {"s/Com1.txt", {}, {ERROR_INVALID_NAME, ""}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const std::string& file : files) {
      ASSERT_TRUE(writeWholeFile(childPath(dir, file), "was " + file));
    }
#if defined(_WIN32)
    const Reached expected = c.windows;
#else
    const Reached expected = c.linux;
#endif
    const std::string path = dir.path().string() + "/" + c.path;
    SetLastError(ERROR_SUCCESS);
    const HANDLE handle = openLikeStream(path, GENERIC_WRITE);
    const DWORD error =
        handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    EXPECT_EQ(error, expected.error);
    if (handle != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      EXPECT_EQ(WriteFile(handle, "MINE", 4, &written, nullptr), TRUE);
      EXPECT_EQ(CloseHandle(handle), TRUE);
    }
    for (const std::string& file : files) {
      const std::string before = "was " + file;
      EXPECT_EQ(readWholeFile(childPath(dir, file)),
                file == expected.file ? "MINE" + before.substr(4) : before)
          << file;
    }
  }
}

// A relative path is taken from the working folder, its leading ".."
// segments climbing out of it, and "." and "sub/.." are that folder.
TEST(Win32FilePathBytesTest, RelativePathsStartAtTheWorkingFolder) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  ASSERT_TRUE(makeDirectory(childPath(dir, "one")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "one/two")));
  ASSERT_TRUE(makeDirectory(childPath(dir, "one/two/sub")));
  ASSERT_TRUE(writeWholeFile(childPath(dir, "x.bin"), "top"));
  ASSERT_TRUE(writeWholeFile(childPath(dir, "one/x.bin"), "one"));
  ASSERT_TRUE(writeWholeFile(childPath(dir, "one/two/x.bin"), "two"));
  ASSERT_TRUE(writeWholeFile(childPath(dir, "one/two/sub/x.bin"), "sub"));
  // Back to the first working folder however the test ends.
  struct Working {
    ~Working() { std::filesystem::current_path(path); }
    std::filesystem::path path = std::filesystem::current_path();
  } working;
  std::filesystem::current_path(dir.path() / "one" / "two");
  struct Case {
    const char* path;
    const char* contents;
  };
  const Case cases[] = {
      {"x.bin", "two"},
      {"./x.bin", "two"},
      {"sub/../x.bin", "two"},
      {"../x.bin", "one"},
      {"../../x.bin", "top"},
      {"sub/../../x.bin", "one"},
      {"../two/../../x.bin", "top"},
      {"sub/x.bin", "sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ScopedHandle handle(openLikeStream(c.path, GENERIC_READ));
    ASSERT_TRUE(handle.valid()) << GetLastError();
    char buffer[8];
    DWORD read = 0;
    ASSERT_EQ(ReadFile(handle.get(), buffer, sizeof(buffer), &read, nullptr),
              TRUE);
    EXPECT_EQ(std::string(buffer, read), c.contents);
  }
  // The folder itself: a directory, which opens as none, and whose
  // attributes are those of the working folder by its full path.
  WIN32_FILE_ATTRIBUTE_DATA full{};
  ASSERT_TRUE(
      GetFileAttributesExA((dir.path() / "one" / "two").string().c_str(),
                           GetFileExInfoStandard, &full));
  for (const char* folder : {".", "sub/..", "./sub/../."}) {
    SCOPED_TRACE(folder);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(folder, GetFileExInfoStandard, &data))
        << GetLastError();
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime,
              full.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime,
              full.ftLastWriteTime.dwHighDateTime);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ScopedHandle(openLikeStream(folder, GENERIC_READ)).valid());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

// For a path that ends in a separator the last name is a folder's, so what
// would be refused in a file's name (a trailing blank, a device's name) is
// the folder's as POSIX names it. Linux only: Windows cannot make folders
// of these names.
TEST_F(Win32FilePathTest, AFolderBeforeATrailingSeparatorIsNoFileName) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows cannot make folders named with a trailing blank "
                  "or a device's name";
#else
  for (const char* name : {"sub ", "nul", "Com1.txt", "aux .d"}) {
    SCOPED_TRACE(name);
    const std::string folder = childPath(dir_, name);
    ASSERT_TRUE(makeDirectory(folder));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA((folder + "/").c_str(),
                                     GetFileExInfoStandard, &data))
        << GetLastError();
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(openError(folder + "/"), ERROR_ACCESS_DENIED);
    // Without the separator it is the last name of a file's path.
    EXPECT_EQ(attributesError(folder), ERROR_INVALID_NAME);
    EXPECT_EQ(openError(folder), ERROR_INVALID_NAME);
  }
#endif
}

// A file whose path is `length` characters long, in folders of the scratch
// directory.
std::string pathOfLength(const zeb_test::ScratchDirectory& dir,
                         std::size_t length) {
  std::string path = dir.path().string();
  const std::string separator(
      1, path.find('\\') != std::string::npos ? '\\' : '/');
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

// Every program of the build runs in the UTF-8 code page on Windows (its
// manifest), so a name outside ASCII is the same UTF-8 text on both builds:
// the file the system shows under that name is the one the path opens.
TEST_F(Win32FilePathTest, APathIsUtf8Text) {
#if defined(_WIN32)
  EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
#endif
  const std::string name =
      "\xC3\xA9-\xC3\x9F-\xE4\xB8\xAD-\xF0\x9F\x98\x80.bin";
  const std::filesystem::path folder =
      dir_.path() / std::filesystem::u8path("\xC3\xA9\xC3\x9F");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ASSERT_TRUE(writeWholeFile(folder / std::filesystem::u8path(name), "named"));
  const std::string path = (folder / std::filesystem::u8path(name)).u8string();
  const ScopedHandle handle(openLikeStream(path, GENERIC_READ));
  ASSERT_TRUE(handle.valid()) << GetLastError();
  char buffer[8];
  DWORD read = 0;
  ASSERT_EQ(ReadFile(handle.get(), buffer, sizeof(buffer), &read, nullptr),
            TRUE);
  EXPECT_EQ(std::string(buffer, read), "named");
  EXPECT_EQ(attributesError(path), ERROR_SUCCESS);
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
