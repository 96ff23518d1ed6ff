#include "store/store_lock.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "base/errors.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zeb_tool {

namespace {

std::string lockPath(const std::string& directory) {
  const char last = directory.empty() ? '/' : directory.back();
  return last == '/' || last == '\\' ? directory + kStoreLockName
                                     : directory + "/" + kStoreLockName;
}

#if defined(_WIN32)
std::string lastSystemError() {
  return "Windows error " + std::to_string(GetLastError());
}
#else
std::string lastSystemError() { return std::strerror(errno); }
#endif

}  // namespace

// The open lock file; the lock goes with it.
class StoreLock::Handle {
 public:
#if defined(_WIN32)
  explicit Handle(HANDLE file) : file_(file) {}
  ~Handle() { CloseHandle(file_); }
  bool tryLock(Mode mode) {
    OVERLAPPED where{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY |
                        (mode == Mode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(file_, flags, 0, 1, 0, &where) != 0;
  }
  // Whether a failed tryLock failed because another run holds the lock.
  static bool heldElsewhere() {
    const DWORD code = GetLastError();
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING;
  }

 private:
  HANDLE file_;
#else
  explicit Handle(int fd) : fd_(fd) {}
  ~Handle() { ::close(fd_); }
  bool tryLock(Mode mode) {
    int result;
    do {
      result = ::flock(fd_, (mode == Mode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }
  static bool heldElsewhere() { return errno == EWOULDBLOCK; }

 private:
  int fd_;
#endif
};

int lockWaitSeconds() {
  const char* given = std::getenv(kLockWaitVariable);
  if (given == nullptr || *given == '\0') {
    return kDefaultLockWaitSeconds;
  }
  char* end = nullptr;
  errno = 0;
  const long seconds = std::strtol(given, &end, 10);
  if (*end != '\0' || errno == ERANGE || seconds < 0 || seconds > 86400) {
    throw CommandFailed(std::string(kLockWaitVariable) + " is '" + given +
                        "'; it takes the seconds to wait for the store, 0 to 86400");
  }
  return static_cast<int>(seconds);
}

StoreLock::StoreLock(const std::string& directory, Mode mode) {
  const int waitSeconds = lockWaitSeconds();
  const std::string path = lockPath(directory);
#if defined(_WIN32)
  // Every run shares the file; only the lock on its first byte excludes.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE && mode == Mode::kShared) {
    file = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return;  // a folder this user cannot write: nobody here changes it
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    throw CommandFailed("cannot lock the store '" + directory + "': cannot open " + path +
                        ": " + lastSystemError());
  }
  handle_.reset(new Handle(file));
#else
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && mode == Mode::kShared) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return;  // a folder this user cannot write: nobody here changes it
    }
  }
  if (fd < 0) {
    throw CommandFailed("cannot lock the store '" + directory + "': cannot open " + path +
                        ": " + lastSystemError());
  }
  handle_.reset(new Handle(fd));
#endif
  if (handle_->tryLock(mode)) {
    return;
  }
  if (!Handle::heldElsewhere()) {
    throw CommandFailed("cannot lock the store '" + directory + "': " + lastSystemError());
  }
  // Out at once, whatever buffering standard error has: someone may be
  // waiting for this line.
  const std::string note = "zeb: waiting for another zeb run to finish with the store '" +
                           directory + "' (giving up after " + std::to_string(waitSeconds) +
                           " s)\n";
  std::cerr.flush();
  std::fputs(note.c_str(), stderr);
  std::fflush(stderr);
  // The platforms' blocking waits cannot be given a time limit; a short
  // poll costs nothing next to the run being waited for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (handle_->tryLock(mode)) {
      return;
    }
  }
  throw CommandFailed("gave up waiting: another zeb run kept the store '" + directory +
                      "' busy for " + std::to_string(waitSeconds) +
                      " s; nothing was done (" + kLockWaitVariable +
                      " sets the seconds to wait)");
}

StoreLock::~StoreLock() = default;

}  // namespace zeb_tool
