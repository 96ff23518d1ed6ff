/*
 * Finds file sizes by name relative to a folder held open as a descriptor, or by path when that
 * folder could not be opened.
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
  // A failure is not reported here: handle_ is then -1, and fileSize() goes by path and reports
  // its own errors.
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
  // Flags of 0 follow a link, so type and size are those of its target.
  if (::fstatat(handle_, name, &status, 0) != 0) {
    error.assign(errno, std::generic_category());
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    // The call itself succeeded, so errno holds no reason and one is chosen by type.
    error = std::make_error_code(S_ISDIR(status.st_mode)
                                     ? std::errc::is_a_directory
                                     : std::errc::not_supported);
    return -1;
  }
  return static_cast<std::int64_t>(status.st_size);
}

}  // namespace zeb_tool
