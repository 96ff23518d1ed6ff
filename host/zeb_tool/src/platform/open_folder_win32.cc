#include "platform/open_folder.h"

#include <filesystem>
#include <utility>

#include "zeb_host/path_text.h"

namespace zeb_tool {

// Windows has no call that looks at a file by its name in an open folder:
// each file goes by its path.
OpenFolder::OpenFolder(std::string path) : path_(std::move(path)) {}

OpenFolder::~OpenFolder() = default;

namespace {

// The path's text as the A functions take it; std::filesystem's own
// conversion would read each byte as a character.
std::string pathIn(const std::string& folder, const char* name) {
  const bool ended =
      !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return ended ? folder + name : folder + '\\' + name;
}

}  // namespace

std::int64_t OpenFolder::fileSize(const char* name,
                                  std::error_code& error) const {
  error.clear();
  const std::uintmax_t size = std::filesystem::file_size(
      zeb_host::pathOfText(pathIn(path_, name)), error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// The folder cannot be renamed while the store's file manager holds it,
// and only a privileged user makes links: a file goes by its path.
bool OpenFolder::identifyEntry(const char* name, FileIdentity& identity,
                               std::error_code& error) const {
  error.clear();
  const std::string path = pathIn(path_, name);
  if (identify(path, identity)) return true;
  if (!std::filesystem::exists(zeb_host::pathOfText(path), error) && !error) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else if (!error) {
    error = std::make_error_code(std::errc::permission_denied);
  }
  return false;
}

bool OpenFolder::emptyFile(const char* name, FileIdentity& emptied,
                           std::error_code& error) const {
  error.clear();
  const std::string path = pathIn(path_, name);
  std::filesystem::resize_file(zeb_host::pathOfText(path), 0, error);
  if (error) return false;
  if (!identify(path, emptied)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
  }
  return true;
}

}  // namespace zeb_tool
