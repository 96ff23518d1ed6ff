#include "store/output_guard.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/errors.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace zeb_tool {

namespace fs = std::filesystem;

namespace {

// What the operating system takes for one file or folder, however named.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  std::uint64_t links = 0;

  bool sameAs(const FileIdentity& other) const {
    return device == other.device && index == other.index;
  }
};

#if defined(_WIN32)

bool identify(const std::string& path, FileIdentity& identity) {
  // Backup semantics open folders too; links are followed, as a write is.
  const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (known) {
    identity.device = information.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                     information.nFileIndexLow;
    identity.links = information.nNumberOfLinks;
  }
  return known;
}

// The folder a file of this path is created in, as Windows reads the path:
// "." and ".." are taken away by the letters, trailing dots and spaces go,
// both separators count.
std::string parentFolder(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) {
    return fs::path(path).parent_path().string();
  }
  std::string text(full, length);
  while (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) {
    text.pop_back();
  }
  const std::size_t last = text.find_last_of("\\/");
  return last == std::string::npos ? std::string(".") : text.substr(0, last + 1);
}

#else

bool identify(const std::string& path, FileIdentity& identity) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    return false;
  }
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  identity.links = static_cast<std::uint64_t>(status.st_nlink);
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

#endif

}  // namespace

void requireOutsideStore(const Store& store, const std::string& path) {
  if (path.empty() || path == "-") {
    return;
  }
  FileIdentity folder;
  if (!identify(store.directory(), folder)) {
    return;  // the store was opened a moment ago; nothing to compare with
  }
  const auto refuse = [&]() {
    throw CommandFailed("'" + path + "' is in the store '" + store.directory() +
                        "', which holds bitmap files only; write it elsewhere");
  };
  FileIdentity parent;
  if (identify(parentFolder(path), parent) && parent.sameAs(folder)) {
    refuse();
  }
  // A second name of one of the store's files, from outside it.
  FileIdentity target;
  if (identify(path, target) && target.links > 1) {
    for (const StoredBitmap& bitmap : store.bitmaps()) {
      FileIdentity file;
      if (identify(store.pathOf(bitmap), file) && file.sameAs(target)) {
        refuse();
      }
    }
  }
}

}  // namespace zeb_tool
