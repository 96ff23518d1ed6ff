#include "platform/open_folder.h"

#include <filesystem>
#include <utility>

namespace zeb_tool {

// Windows has no call that looks at a file by its name in an open folder:
// each file goes by its path.
OpenFolder::OpenFolder(std::string path) : path_(std::move(path)) {}

OpenFolder::~OpenFolder() = default;

std::int64_t OpenFolder::fileSize(const char* name,
                                  std::error_code& error) const {
  error.clear();
  const std::uintmax_t size =
      std::filesystem::file_size(std::filesystem::path(path_) / name, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// The folder cannot be renamed while the store's file manager holds it,
// and only a privileged user makes links: a file goes by its path.
bool OpenFolder::identifyEntry(const char* name, FileIdentity& identity,
                               std::error_code& error) const {
  error.clear();
  const std::string path = (std::filesystem::path(path_) / name).string();
  if (identify(path, identity)) return true;
  if (!std::filesystem::exists(std::filesystem::path(path), error) && !error) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else if (!error) {
    error = std::make_error_code(std::errc::permission_denied);
  }
  return false;
}

bool OpenFolder::emptyFile(const char* name, FileIdentity& emptied,
                           std::error_code& error) const {
  error.clear();
  const std::filesystem::path path = std::filesystem::path(path_) / name;
  std::filesystem::resize_file(path, 0, error);
  if (error) return false;
  if (!identify(path.string(), emptied)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
  }
  return true;
}

}  // namespace zeb_tool
