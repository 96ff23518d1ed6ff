#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeb_tool {

struct LockFile::Handle {
  int fd;
  ~Handle() { ::close(fd); }
};

LockFile::LockFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
LockFile::~LockFile() = default;

std::unique_ptr<LockFile> LockFile::open(const std::string& path, bool readOnlyWillDo,
                                         std::string& error) {
  error.clear();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && readOnlyWillDo) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return nullptr;
    }
  }
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<LockFile>(new LockFile(std::unique_ptr<Handle>(new Handle{fd})));
}

LockFile::Outcome LockFile::tryLock(bool exclusive, std::string& error) {
  int result;
  do {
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
