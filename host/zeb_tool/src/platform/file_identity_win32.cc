#include "platform/file_identity.h"
#include "zeb_host/path_text.h"

#include <filesystem>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

namespace zeb_tool {

namespace fs = std::filesystem;

namespace {

bool fromHandle(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle, &information) == 0) {
    return false;
  }
  identity.device = information.dwVolumeSerialNumber;
  identity.index =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
      information.nFileIndexLow;
  identity.links = information.nNumberOfLinks;
  return true;
}

}  // namespace

bool identify(const std::string& path, FileIdentity& identity) {
  // Backup semantics open folders too; links are followed, as a write is.
  const HANDLE handle =
      CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = fromHandle(handle, identity);
  CloseHandle(handle);
  return known;
}

bool identifyOpenFile(std::FILE* stream, FileIdentity& identity) {
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  return handle != -1 && fromHandle(reinterpret_cast<HANDLE>(handle), identity);
}

// The folder a file of this path is created in, as Windows reads the path:
// "." and ".." are taken away by the letters, trailing dots and spaces go,
// both separators count.
std::string parentFolder(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length =
      GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) {
    return zeb_host::pathOfText(path).parent_path().string();
  }
  std::string text(full, length);
  while (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) {
    text.pop_back();
  }
  const std::size_t last = text.find_last_of("\\/");
  return last == std::string::npos ? std::string(".")
                                   : text.substr(0, last + 1);
}

}  // namespace zeb_tool
