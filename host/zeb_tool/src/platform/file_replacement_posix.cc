#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zeb_tool {

std::string folderPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool inspectWriteTarget(const std::string& path, WriteTarget& target) {
  target = WriteTarget();
  target.path = path;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    // Nothing there, or a link to nothing: a new file (over the link).
    return errno == ENOENT;
  }
  if (S_ISDIR(status.st_mode)) {
    target.kind = WriteTarget::Kind::kFolder;
    return true;
  }
  if (!S_ISREG(status.st_mode)) {
    target.kind = WriteTarget::Kind::kStream;
    return true;
  }
  target.mode = static_cast<int>(status.st_mode & 07777);
  struct stat own;
  if (lstat(path.c_str(), &own) != 0) {
    return false;
  }
  if (S_ISLNK(own.st_mode)) {
    char resolved[PATH_MAX];
    struct stat named;
    if (realpath(path.c_str(), resolved) == nullptr ||
        stat(resolved, &named) != 0) {
      return false;
    }
    if (named.st_dev != status.st_dev || named.st_ino != status.st_ino) {
      // A link with no name of the file behind it (a descriptor's link to a
      // deleted file): only that file is there to be written.
      target.kind = WriteTarget::Kind::kStream;
      return true;
    }
    target.path = resolved;
  }
  return true;
}

std::FILE* createExclusive(const std::string& name, int mode) {
  const int fd = open(
      name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* const file = mode < 0 || fchmod(fd, static_cast<mode_t>(mode)) == 0
                              ? fdopen(fd, "wb")
                              : nullptr;
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    unlink(name.c_str());
    errno = error;
  }
  return file;
}

bool syncToDisk(std::FILE* stream) {
  return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

bool putInPlace(const std::string& temporary, const std::string& target,
                std::string& error) {
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // The new name itself reaches the disk with the folder.
  const std::string prefix = folderPrefix(target);
  const int folder =
      open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

}  // namespace zeb_tool
