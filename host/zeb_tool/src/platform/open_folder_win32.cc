#include "platform/open_folder.h"

#include <filesystem>
#include <utility>

#include "zeb_host/path_text.h"

namespace zeb_tool {

// Windows has no call that looks at a file by its name in an open folder:
// each file goes by its path.
OpenFolder::OpenFolder(std::string path) : path_(std::move(path)) {}

OpenFolder::~OpenFolder() = default;

std::int64_t OpenFolder::fileSize(const char* name,
                                  std::error_code& error) const {
  error.clear();
  const std::uintmax_t size =
      std::filesystem::file_size(zeb_host::pathOfText(path_) / name, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace zeb_tool
