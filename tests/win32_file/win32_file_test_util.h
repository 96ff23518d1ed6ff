// Helpers for the Win32 file tests: paths in a scratch directory, files, and
// the few things a test must do with the platform's own calls (sparse sizes,
// file times, child processes, inheritance) because the functions under test
// cannot.
#ifndef TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_
#define TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "win32/win32_file.h"

#if !defined(_WIN32)
#include "posix/handle_table.h"
#endif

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
int openInChildProcess(const std::string& path, DWORD access, std::string* why);

// The child's side: handles "--open-child=<path>,<access>" if that is the
// argument, storing the exit status in `status`.
bool runOpenChildIfAsked(int argc, char** argv, int* status);

#if !defined(_WIN32)
// Holds the next call on a handle inside the layer, through the handle
// table's seams, after the call took its slot and before it uses the
// descriptor, and tells whether a close found it there. One at a time.
class HeldCall {
 public:
  HeldCall() {
    current_ = this;
    win32_posix::testSeams().inCall.store(&HeldCall::inCall);
    win32_posix::testSeams().closeWaits.store(&HeldCall::closeWaits);
  }
  ~HeldCall() {
    win32_posix::testSeams().inCall.store(nullptr);
    win32_posix::testSeams().closeWaits.store(nullptr);
    current_ = nullptr;
  }
  HeldCall(const HeldCall&) = delete;
  HeldCall& operator=(const HeldCall&) = delete;

  // The next call that takes a slot stops inside until release().
  void arm() { armed_.store(true); }
  void waitUntilInside() {
    while (!inside_.load()) std::this_thread::yield();
  }
  void release() { released_.store(true); }
  bool closeWaited() const { return closeWaited_.load(); }

 private:
  static void inCall() {
    HeldCall* held = current_;
    if (!held->armed_.exchange(false)) return;
    held->inside_.store(true);
    while (!held->released_.load()) std::this_thread::yield();
  }
  static void closeWaits() { current_->closeWaited_.store(true); }

  static inline HeldCall* current_ = nullptr;
  std::atomic<bool> armed_{false};
  std::atomic<bool> inside_{false};
  std::atomic<bool> released_{false};
  std::atomic<bool> closeWaited_{false};
};
#endif

}  // namespace win32_file_test

#endif  // TESTS_WIN32_FILE_WIN32_FILE_TEST_UTIL_H_
