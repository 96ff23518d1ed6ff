#include "platform/file_replacement.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zeb_tool {

std::string folderPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) {
    return path.substr(0, slash + 1);
  }
  // "C:name" is a name in the current folder of drive C.
  return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

bool inspectWriteTarget(const std::string& path, WriteTarget& target) {
  target = WriteTarget();
  target.path = path;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    target.kind = WriteTarget::Kind::kFolder;
    return true;
  }
  // A device (NUL, CON, a pipe) opens as a file that is not on a disk.
  const HANDLE handle = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return true;  // nothing there: a new file, or one that fails as made
  }
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  if (type != FILE_TYPE_DISK) {
    target.kind = WriteTarget::Kind::kStream;
  }
  return true;
}

// Windows files have no permission bits to keep: `mode` is not used.
std::FILE* createExclusive(const std::string& name, int /*mode*/) {
  // _O_EXCL is CREATE_NEW: a name there already, of any kind, is refused.
  const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                       _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* const file = _fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    _close(fd);
    _unlink(name.c_str());
    errno = error;
  }
  return file;
}

bool syncToDisk(std::FILE* stream) {
  return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
}

bool putInPlace(const std::string& temporary, const std::string& target,
                std::string& error) {
  if (MoveFileExA(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD code = GetLastError();
  error = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION
              ? "another program holds it open (Windows error " +
                    std::to_string(code) + ")"
              : "Windows error " + std::to_string(code);
  return false;
}

}  // namespace zeb_tool
