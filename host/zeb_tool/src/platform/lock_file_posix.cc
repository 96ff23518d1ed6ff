/*
 * Opens a lock file and locks it with flock on the descriptor that Handle owns. open() first tries
 * to make the file, then falls back to one already there, and checks what it got by the
 * descriptor, not by the path. tryLock() and identify() use the same descriptor, so they keep to
 * the opened file even if its name changes. Destroying the LockFile closes the descriptor.
 */
#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeb_tool {

struct LockFile::Handle {
  int fd;
  ~Handle() { ::close(fd); }
};

LockFile::LockFile(std::unique_ptr<Handle> handle)
    : handle_(std::move(handle)) {}
LockFile::~LockFile() = default;

std::unique_ptr<LockFile> LockFile::open(const std::string& directory,
                                         const std::string& path,
                                         bool readOnlyWillDo,
                                         std::string& error) {
  error.clear();
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  bool made = false;
  // O_EXCL tells a file made here from one already there; only the former may have its group bits
  // changed below.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
  if (fd >= 0) {
    made = true;
  } else if (errno == EEXIST || errno == EROFS || errno == EACCES ||
             errno == EPERM) {
    // Kept because the next open overwrites errno. If making the file fails with EACCES and the
    // second open with ENOENT, a writer is told EACCES, the real obstacle.
    const int createError = errno;
    fd = ::open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && readOnlyWillDo) {
      fd = ::open(path.c_str(), O_RDONLY | flags);
    }
    if (fd < 0 && errno == ENOENT && createError != EEXIST) {
      if (readOnlyWillDo) {
        // No lock file, and this user cannot make one: see StoreLock.
        return nullptr;
      }
      errno = createError;  // why it could not be made
    }
  }
  if (fd < 0 && errno == EROFS) {
    error = "it is on a read-only file system";
    return nullptr;
  }
  if (fd < 0) {
    error = errno == ELOOP
                ? path + " is a symbolic link"
                : "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // From here the LockFile owns `fd`, so the early return below closes it.
  std::unique_ptr<LockFile> file(
      new LockFile(std::unique_ptr<Handle>(new Handle{fd})));
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = path + " is not a regular file";
    return nullptr;
  }
  // With umask 022 the new file has mode 0644; in a folder its group may write, it becomes 0664. A
  // file that was there before keeps its mode.
  struct stat folder;
  if (made && ::stat(directory.c_str(), &folder) == 0 &&
      (folder.st_mode & S_IWGRP) != 0 &&
      (status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
    // The umask took the group's bits; a shared store's writers need them.
    ::fchmod(fd, (status.st_mode & 07777) | S_IRGRP | S_IWGRP);
  }
  return file;
}

LockFile::Outcome LockFile::tryLock(bool exclusive, std::string& error) {
  int result;
  do {
    // A signal that interrupts the call says nothing about the lock, so it is asked for again.
    result = ::flock(handle_->fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    return Outcome::kTaken;
  }
  if (errno == EWOULDBLOCK) {
    return Outcome::kHeldElsewhere;
  }
  error = std::strerror(errno);
  return Outcome::kFailed;
}

}  // namespace zeb_tool

namespace zeb_tool {

bool LockFile::identify(FileIdentity& identity) const {
  struct stat status;
  if (::fstat(handle_->fd, &status) != 0) {
    return false;
  }
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  identity.links = static_cast<std::uint64_t>(status.st_nlink);
  return true;
}

}  // namespace zeb_tool
