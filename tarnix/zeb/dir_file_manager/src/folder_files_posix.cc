#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "folder_files.h"

namespace zeb_host {

namespace fs = std::filesystem;

const char kSeparator = '/';

namespace {

constexpr char kOwnDescriptors[] = "/proc/self/fd/";

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

struct Folder::Handle {
  int fd = -1;
  // Ends in '/'; the folder through its descriptor, or its path where the
  // system shows no descriptor table.
  std::string prefix;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

Folder::Folder(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Folder::~Folder() = default;

std::shared_ptr<Folder> Folder::open(const std::string& path,
                                     std::error_code& error) {
  auto handle = std::make_unique<Handle>();
  handle->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle->fd < 0) {
    error.assign(errno, std::generic_category());
    return nullptr;
  }
  struct stat held;
  struct stat shown;
  const std::string through =
      kOwnDescriptors + std::to_string(handle->fd) + "/";
  if (::fstat(handle->fd, &held) == 0 && ::stat(through.c_str(), &shown) == 0 &&
      sameFile(held, shown)) {
    handle->prefix = through;
  } else {
    // Without /proc the folder is reached by its path again, as before a
    // folder could be held.
    handle->prefix = path.back() == '/' ? path : path + "/";
  }
  return std::shared_ptr<Folder>(new Folder(std::move(handle)));
}

bool Folder::listRegularFiles(NameList& names, std::error_code& error) const {
  // The listing is of the held folder, not of what its path names now.
  const int own = ::fcntl(handle_->fd, F_DUPFD_CLOEXEC, 0);
  DIR* const folder = own < 0 ? nullptr : ::fdopendir(own);
  if (folder == nullptr) {
    error.assign(errno, std::generic_category());
    if (own >= 0) ::close(own);
    return false;
  }
  ::rewinddir(folder);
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

fs::file_type Folder::typeOf(const std::string& name,
                             std::error_code& error) const {
  error.clear();
  struct stat status;
  if (::fstatat(handle_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return fs::file_type::not_found;
    error.assign(errno, std::generic_category());
    return fs::file_type::none;
  }
  if (S_ISREG(status.st_mode)) return fs::file_type::regular;
  if (S_ISDIR(status.st_mode)) return fs::file_type::directory;
  if (S_ISLNK(status.st_mode)) return fs::file_type::symlink;
  return fs::file_type::unknown;
}

CreateResult Folder::createNewFile(const std::string& name,
                                   std::error_code& error) const {
  // O_EXCL fails on a link too, even one that points nowhere.
  const int fd = ::openat(handle_->fd, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return CreateResult::kExists;
    error.assign(errno, std::generic_category());
    return CreateResult::kFailed;
  }
  ::close(fd);
  return CreateResult::kCreated;
}

bool Folder::removeFile(const std::string& name, std::error_code& error) const {
  if (::unlinkat(handle_->fd, name.c_str(), 0) == 0 || errno == ENOENT) {
    return true;
  }
  error.assign(errno, std::generic_category());
  return false;
}

std::string Folder::reachPath(const std::string& name) const {
  return handle_->prefix + name;
}

// POSIX deletes a file that is open; the hold, not the system, refuses.
bool isSharingViolation(const std::error_code& /*error*/) { return false; }

// A bitmap stream holds its file as Windows does, through the POSIX layer's
// open file description locks: shared while it reads, exclusive while it
// writes. The manager deletes a file only while it holds the exclusive lock
// itself, so it never deletes one under a stream, and a stream that opens
// the file meanwhile finds it locked or gone.
DeleteHold::DeleteHold(const Folder& folder, const std::string& name) {
  const int at = folder.handle_->fd;
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  fd_ = ::openat(at, name.c_str(), O_RDWR | flags);
  const bool writable = fd_ >= 0;
  if (!writable && (errno == EACCES || errno == EPERM)) {
    // A file this process may not write can still be held by readers;
    // it can only be asked whether one does.
    fd_ = ::openat(at, name.c_str(), O_RDONLY | flags);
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
