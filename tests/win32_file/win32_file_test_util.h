// Helpers for the Win32 file tests: paths in a scratch directory, files, and the few
// things a test must do with the platform's own calls (sparse sizes, file
// times, child processes, inheritance) because the functions under test
// cannot.
#ifndef TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_
#define TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_

#include <cstdint>
#include <string>

#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "win32/win32_file.h"

namespace win32_file_test {

// What the tests' scratch directories are called after.
inline constexpr char kScratchPrefix[] = "zeb-win32-file";

// The path of `name` inside `dir`; `name` may use '/' between parts.
std::string childPath(const zeb_test::ScratchDirectory& dir,
                      const std::string& name);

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
HANDLE openLikeStream(const std::string& path, DWORD access);

// "r", "w" or "rw".
const char* accessName(DWORD access);

using zeb_test::readWholeFile;
using zeb_test::writeWholeFile;
bool makeDirectory(const std::string& path);

// Sets the size without writing data, so large sizes cost no disk space.
bool resizeFile(const std::string& path, std::uint64_t size);
bool setLastWriteTime(const std::string& path, std::int64_t unix_seconds,
                      std::int32_t nanoseconds);
bool setReadOnly(const std::string& path, bool read_only);

// 1 if a child process would inherit the handle, 0 if not, -1 if unknown.
int handleIsInheritable(HANDLE handle, const std::string& path);

// The path of this test program's own executable file.
std::string thisProgram();

// Runs this test program again as a child that opens `path` the way the
// stream does with `access`. Returns its exit status: 0 when the open
// worked, else the open's Win32 error (capped at 250), or -1 when the child
// could not be run or waited for; then `why` says which call failed and
// with what error.
int openInChildProcess(const std::string& path, DWORD access,
                       std::string* why);

// The child's side: handles "--open-child=<path>,<access>" if that is the
// argument, storing the exit status in `status`.
bool runOpenChildIfAsked(int argc, char** argv, int* status);

}  // namespace win32_file_test

#endif  // TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_
