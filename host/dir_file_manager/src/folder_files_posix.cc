#include "folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeb_host {

namespace fs = std::filesystem;

const char kSeparator = '/';

bool listRegularFiles(const fs::path& directory, NameList& names,
                      std::error_code& error) {
  DIR* const folder = ::opendir(directory.c_str());
  if (folder == nullptr) {
    error.assign(errno, std::generic_category());
    return false;
  }
  for (;;) {
    errno = 0;
    const dirent* const entry = ::readdir(folder);
    if (entry == nullptr) break;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      // Some file systems do not fill the type in.
      struct stat status;
      regular = ::fstatat(::dirfd(folder), entry->d_name, &status,
                          AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode);
    }
    if (regular) names.add(entry->d_name, std::strlen(entry->d_name));
  }
  const int code = errno;
  ::closedir(folder);
  if (code != 0) {
    error.assign(code, std::generic_category());
    return false;
  }
  return true;
}

CreateResult createNewFile(const std::string& path, std::error_code& error) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return CreateResult::kExists;
    error.assign(errno, std::generic_category());
    return CreateResult::kFailed;
  }
  ::close(fd);
  return CreateResult::kCreated;
}

// POSIX deletes a file that is open; the hold, not the system, refuses.
bool isSharingViolation(const std::error_code& /*error*/) { return false; }

// A bitmap stream holds its file as Windows does, through the POSIX layer's
// open file description locks: shared while it reads, exclusive while it
// writes. The manager deletes a file only while it holds the exclusive lock
// itself, so it never deletes one under a stream, and a stream that opens
// the file meanwhile finds it locked or gone.
DeleteHold::DeleteHold(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  const bool writable = fd_ >= 0;
  if (!writable && (errno == EACCES || errno == EPERM)) {
    // A file this process may not write can still be held by readers;
    // it can only be asked whether one does.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  if (fd_ < 0) return;  // Whatever stops the open stops no delete.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int result;
  do {
    result = ::fcntl(fd_, writable ? F_OFD_SETLK : F_OFD_GETLK, &lock);
  } while (result != 0 && errno == EINTR);
  held_ = writable ? result != 0 && (errno == EAGAIN || errno == EACCES)
                   : result == 0 && lock.l_type != F_UNLCK;
}

DeleteHold::~DeleteHold() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zeb_host
