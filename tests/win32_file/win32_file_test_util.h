// Helpers for the Win32 file tests: temporary folders and files, and the few
// things a test must do with the platform's own calls (sparse sizes, file
// times, child processes, inheritance) because the functions under test
// cannot.
#ifndef TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_
#define TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_

#include <cstdint>
#include <string>

#include "win32/win32_file.h"

namespace win32_file_test {

// A folder of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder; `name` may use '/' between parts.
  std::string Child(const std::string& name) const;

 private:
  std::string path_;
};

// Closes the handle it owns, if it is a real one.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const {
    return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr;
  }

 private:
  HANDLE handle_;
};

// Opens the way the bitmap stream does: existing file, others may read.
HANDLE OpenLikeStream(const std::string& path, DWORD access);

// "r", "w" or "rw".
const char* AccessName(DWORD access);

bool WriteWholeFile(const std::string& path, const std::string& contents);
std::string ReadWholeFile(const std::string& path);
bool MakeDirectory(const std::string& path);

// Sets the size without writing data, so large sizes cost no disk space.
bool ResizeFile(const std::string& path, std::uint64_t size);
bool SetLastWriteTime(const std::string& path, std::int64_t unix_seconds,
                      std::int32_t nanoseconds);
bool SetReadOnly(const std::string& path, bool read_only);

// 1 if a child process would inherit the handle, 0 if not, -1 if unknown.
int HandleIsInheritable(HANDLE handle, const std::string& path);

// The path of this test program's own executable file.
std::string ThisProgram();

// Runs this test program again as a child that opens `path` the way the
// stream does with `access`. Returns its exit status: 0 when the open
// worked, else the open's Win32 error (capped at 250), or -1 when the child
// could not be run.
int OpenInChildProcess(const std::string& path, DWORD access);

// The child's side: handles "--open-child=<path>,<access>" if that is the
// argument, storing the exit status in `status`.
bool RunOpenChildIfAsked(int argc, char** argv, int* status);

}  // namespace win32_file_test

#endif  // TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_
