#include "platform/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace zeb_tool {

namespace fs = std::filesystem;

namespace {

FileIdentity fromStatus(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  identity.links = static_cast<std::uint64_t>(status.st_nlink);
  return identity;
}

}  // namespace

bool identify(const std::string& path, FileIdentity& identity) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    return false;
  }
  identity = fromStatus(status);
  return true;
}

bool identifyOpenFile(std::FILE* stream, FileIdentity& identity) {
  struct stat status;
  if (::fstat(fileno(stream), &status) != 0) {
    return false;
  }
  identity = fromStatus(status);
  return true;
}

// The folder a file of this path is created in: the kernel follows links
// and ".." as it goes, so a link named by the path is followed first.
std::string parentFolder(const std::string& path) {
  std::error_code error;
  fs::path resolved = fs::absolute(path, error);
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(resolved, error))) {
      break;
    }
    const fs::path target = fs::read_symlink(resolved, error);
    if (error) {
      break;
    }
    resolved = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  const fs::path parent = resolved.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace zeb_tool
