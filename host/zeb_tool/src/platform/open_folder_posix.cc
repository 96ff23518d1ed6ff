/*
 * Looks at and empties files relative to one folder descriptor, opened in the constructor and held
 * until the destructor closes it. If that open fails, handle_ stays negative and each method
 * builds a path from path_ instead. The methods clear `error` on entry and fill it on failure, so
 * a caller can reuse one error object across calls.
 */
#include "platform/open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace zeb_tool {

OpenFolder::OpenFolder(std::string path) : path_(std::move(path)) {
  handle_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::~OpenFolder() {
  if (handle_ >= 0) {
    ::close(handle_);
  }
}

std::int64_t OpenFolder::fileSize(const char* name,
                                  std::error_code& error) const {
  error.clear();
  if (handle_ < 0) {
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::path(path_) / name, error);
    return error ? -1 : static_cast<std::int64_t>(size);
  }
  struct stat status;
  // Flags of 0 make fstatat follow a link, so the size is that of the file it points to.
  if (::fstatat(handle_, name, &status, 0) != 0) {
    error.assign(errno, std::generic_category());
    return -1;
  }
  // fstatat succeeds on folders and devices too, and their st_size is no file size, so they are
  // turned into errors here.
  if (!S_ISREG(status.st_mode)) {
    error = std::make_error_code(S_ISDIR(status.st_mode)
                                     ? std::errc::is_a_directory
                                     : std::errc::not_supported);
    return -1;
  }
  return static_cast<std::int64_t>(status.st_size);
}

namespace {

FileIdentity identityOf(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  identity.links = static_cast<std::uint64_t>(status.st_nlink);
  return identity;
}

}  // namespace

bool OpenFolder::identifyEntry(const char* name, FileIdentity& identity,
                               std::error_code& error) const {
  error.clear();
  struct stat status;
  const int result =
      handle_ < 0 ? ::lstat((path_ + "/" + name).c_str(), &status)
                  : ::fstatat(handle_, name, &status, AT_SYMLINK_NOFOLLOW);
  if (result != 0) {
    error.assign(errno, std::generic_category());
    return false;
  }
  identity = identityOf(status);
  return true;
}

bool OpenFolder::emptyFile(const char* name, FileIdentity& emptied,
                           std::error_code& error) const {
  error.clear();
  // O_TRUNC is left out because the checks below must pass before data is lost. O_NONBLOCK keeps
  // the open of a FIFO without a reader from waiting: it fails instead.
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  const int fd = handle_ < 0 ? ::open((path_ + "/" + name).c_str(), flags)
                             : ::openat(handle_, name, flags);
  if (fd < 0) {
    error.assign(errno, std::generic_category());
    return false;
  }
  struct stat status;
  // Asks the descriptor, not the name, so the file checked is the one truncated even if the name
  // changes meanwhile.
  bool done = ::fstat(fd, &status) == 0;
  if (done && !S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : ENOTSUP;
    done = false;
  }
  if (done && status.st_nlink > 1) {
    errno = EMLINK;  // emptied under one name, it would be under each
    done = false;
  }
  done = done && ::ftruncate(fd, 0) == 0;
  if (!done) {
    // Read errno before the close below, which may overwrite it.
    error.assign(errno, std::generic_category());
  } else {
    emptied = identityOf(status);
  }
  ::close(fd);
  return done;
}

}  // namespace zeb_tool
