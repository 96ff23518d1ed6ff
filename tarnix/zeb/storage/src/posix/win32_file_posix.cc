#include "posix/win32_file_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "posix/handle_table.h"

using win32_posix::SlotUse;

namespace {

thread_local DWORD t_last_error = ERROR_SUCCESS;

BOOL fail(DWORD error) {
  t_last_error = error;
  return FALSE;
}

DWORD errorFromErrno(int error) {
  switch (error) {
    // COVERAGE_UNREACHABLE: ENOENT comes only from calls on a path, which
    // pathError maps; no call on a descriptor the layer makes gives it
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    // COVERAGE_UNREACHABLE: the layer calls the system only with
    // descriptors it holds open
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    // COVERAGE_UNREACHABLE: the kernel out of memory for an open, read or
    // write; no test can bring that about
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EIO:
      return ERROR_IO_DEVICE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Windows tells a missing file (its directory exists) from a missing
// directory on the way to it; POSIX says ENOENT for both.
DWORD missingPathError(const char* path) {
  char parent[PATH_MAX];
  std::size_t length = std::strlen(path);
  if (length >= sizeof(parent)) return ERROR_PATH_NOT_FOUND;
  while (length > 1 && path[length - 1] == '/') --length;
  while (length > 0 && path[length - 1] != '/') --length;
  if (length == 0) return ERROR_FILE_NOT_FOUND;  // In the working directory.
  while (length > 1 && path[length - 1] == '/') --length;
  std::memcpy(parent, path, length);
  parent[length] = '\0';
  struct stat info;
  if (::stat(parent, &info) == 0 && S_ISDIR(info.st_mode)) {
    return ERROR_FILE_NOT_FOUND;
  }
  return ERROR_PATH_NOT_FOUND;
}

DWORD pathError(int error, const char* path) {
  return error == ENOENT ? missingPathError(path) : errorFromErrno(error);
}

// MAX_PATH: the ANSI file functions of Windows take no longer name.
constexpr std::size_t kMaxPath = 260;

// What the layer hands the system for a path: the given text itself, less
// the separators it ends in. The layer never rewrites a path into another:
// the host's own POSIX calls with the same text must reach the same file.
struct PathText {
  char text[kMaxPath + 1];
  // The given path ended in a separator: Windows then wants a directory.
  bool wantsDirectory;
};

// A name that Windows opens as a device, whatever folder it is in and
// whatever its extension.
bool isDeviceName(const char* start, std::size_t size) {
  std::size_t base = 0;
  while (base < size && start[base] != '.') ++base;
  while (base > 0 && start[base - 1] == ' ') --base;
  char upper[4];
  if (base != 3 && base != 4) return false;
  for (std::size_t i = 0; i < base; ++i) {
    const char c = start[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (base == 3) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices) {
      if (std::memcmp(upper, device, 3) == 0) return true;
    }
    return false;
  }
  return (std::memcmp(upper, "COM", 3) == 0 ||
          std::memcmp(upper, "LPT", 3) == 0) &&
         upper[3] >= '0' && upper[3] <= '9';
}

// Whether Windows would read the segment [start, start + size) as another
// name than POSIX does, or refuse it: a trailing dot (dropped, or the
// segment refused), a trailing blank of the last name (dropped), a
// separator or stream mark of its own ('\\', ':'), the characters Windows
// refuses in names, and a device name at the end.
bool isReadOtherwiseByWindows(const char* start, std::size_t size, bool last) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(start[i]);
    if (c < 0x20 || std::strchr("\\:<>\"|?*", c) != nullptr) return true;
  }
  if (start[size - 1] == '.') return true;
  return last && (start[size - 1] == ' ' || isDeviceName(start, size));
}

// Whether the folder `text` up to `end` is a symbolic link. It is a link
// only if lstat says so: a folder that is missing or no folder makes the
// system refuse the path itself.
bool isSymbolicLink(char* text, std::size_t end) {
  const char kept = text[end];
  text[end] = '\0';
  struct stat info;
  const bool link = ::lstat(text, &info) == 0 && S_ISLNK(info.st_mode);
  text[end] = kept;
  return link;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Checks that `given` names for Windows the file it names for POSIX, and
// copies it for the system. An empty path or one over MAX_PATH is refused
// with Windows' code, and so is a path that starts with two separators:
// Windows reads a network path there (`//server/share/...`) and refuses it
// with `networkError` where no server answers; POSIX reads the root. After
// two separators, "." or "?" and a separator make a device path
// (`//./nul`, `//?/C:/f`), which Windows opens: ERROR_INVALID_NAME. A
// segment that Windows reads otherwise, and a ".."
// that would step back over a symbolic link (Windows drops the link's name
// from the text, the system goes to the parent of the link's target), with
// ERROR_INVALID_NAME. "." and ".." are otherwise left to the system, which
// reads them as Windows does wherever the folders exist; where they do not,
// the system refuses. Only '/' separates. Returns ERROR_SUCCESS or the
// error to fail with; nothing is touched before.
DWORD readPathText(const char* given, DWORD networkError, PathText* path) {
  // No need to measure past the limit.
  std::size_t length = ::strnlen(given, kMaxPath + 1);
  if (length == 0) return ERROR_PATH_NOT_FOUND;
  if (length > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  if (length >= 2 && isSeparator(given[0]) && isSeparator(given[1])) {
    const bool device = length >= 3 && (given[2] == '.' || given[2] == '?') &&
                        (length == 3 || isSeparator(given[3]));
    return device ? ERROR_INVALID_NAME : networkError;
  }
  path->wantsDirectory = given[length - 1] == '/';
  while (length > 1 && given[length - 1] == '/') --length;
  std::memcpy(path->text, given, length);
  path->text[length] = '\0';

  // The ends of the segments a later ".." steps back over, innermost last.
  std::size_t ends[kMaxPath / 2 + 1];
  std::size_t depth = 0;
  std::size_t next = 0;
  while (next < length) {
    while (next < length && path->text[next] == '/') ++next;
    if (next == length) break;
    const std::size_t start = next;
    while (next < length && path->text[next] != '/') ++next;
    const std::size_t size = next - start;
    const char* const segment = path->text + start;
    if (size == 1 && segment[0] == '.') continue;
    if (size == 2 && segment[0] == '.' && segment[1] == '.') {
      // Leading ones climb from the working folder or stay at the root, as
      // on Windows.
      if (depth == 0) continue;
      if (isSymbolicLink(path->text, ends[--depth])) return ERROR_INVALID_NAME;
      continue;
    }
    const bool last = next == length && !path->wantsDirectory;
    if (isReadOtherwiseByWindows(segment, size, last)) {
      return ERROR_INVALID_NAME;
    }
    ends[depth++] = next;
  }
  return ERROR_SUCCESS;
}

// Closes a descriptor on a failure path without disturbing the error that
// is being reported.
HANDLE failAndClose(int fd, DWORD error) {
  ::close(fd);
  fail(error);
  return INVALID_HANDLE_VALUE;
}

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
constexpr std::int64_t kTicksPerSecond = 10000000;

FILETIME fileTimeFrom(const struct timespec& time) {
  std::int64_t ticks = kUnixEpochTicks +
                       std::int64_t{time.tv_sec} * kTicksPerSecond +
                       time.tv_nsec / 100;
  if (ticks < 0) ticks = 0;  // Before 1601: FILETIME has no way to say it.
  const auto value = static_cast<std::uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu),
                  static_cast<DWORD>(value >> 32)};
}

constexpr DWORD kAccessMask = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kHintMask = FILE_FLAG_RANDOM_ACCESS | FILE_FLAG_SEQUENTIAL_SCAN;

// The arguments the stream passes, and no others: an existing file, others
// may only read, no security, template or flags but one access hint.
bool isSupportedOpen(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                     LPSECURITY_ATTRIBUTES securityAttributes,
                     DWORD creationDisposition, DWORD flagsAndAttributes,
                     HANDLE templateFile) {
  const DWORD hints = flagsAndAttributes & kHintMask;
  return fileName != nullptr && desiredAccess != 0 &&
         (desiredAccess & ~kAccessMask) == 0 && shareMode == FILE_SHARE_READ &&
         securityAttributes == nullptr &&
         creationDisposition == OPEN_EXISTING &&
         (flagsAndAttributes & ~kHintMask) == FILE_ATTRIBUTE_NORMAL &&
         hints != kHintMask && templateFile == nullptr;
}

// FILE_SHARE_READ: readers share, a writer excludes every other handle.
// Locks of an open file description hold between handles of one process as
// well as between processes. Returns ERROR_SUCCESS or the error to fail
// with.
DWORD takeShareLock(int fd, bool write) {
  struct flock lock;
  std::memset(&lock, 0, sizeof(lock));
  lock.l_type = write ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  int locked;
  do {
    locked = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return ERROR_SUCCESS;
  const int error = errno;
  return error == EAGAIN || error == EACCES ? ERROR_SHARING_VIOLATION
                                            : errorFromErrno(error);
}

// The lock goes with the handle, not with the open file description,
// which a child made by fork() or a passed descriptor may still share.
void releaseShareLock(int fd) {
  struct flock lock;
  std::memset(&lock, 0, sizeof(lock));
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
  if (!isSupportedOpen(lpFileName, dwDesiredAccess, dwShareMode,
                       lpSecurityAttributes, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile)) {
    fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  PathText path;
  const DWORD textError = readPathText(lpFileName, ERROR_PATH_NOT_FOUND, &path);
  if (textError != ERROR_SUCCESS) {
    fail(textError);
    return INVALID_HANDLE_VALUE;
  }

  const bool write = (dwDesiredAccess & GENERIC_WRITE) != 0;
  const bool read = (dwDesiredAccess & GENERIC_READ) != 0;
  const int mode = read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  // Non-blocking only for the open itself, so that a FIFO cannot stall it.
  // A link as the last name is not followed: any writer of a shared folder
  // can put one in place of a bitmap's file, pointing at a file of another
  // user's (Windows lets only a privileged user make links).
  const int fd =
      ::open(path.text, mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    fail(pathError(errno, path.text));
    return INVALID_HANDLE_VALUE;
  }

  struct stat info;
  if (::fstat(fd, &info) != 0) return failAndClose(fd, errorFromErrno(errno));
  // Linux opens a directory for reading; Windows refuses to without
  // FILE_FLAG_BACKUP_SEMANTICS.
  if (S_ISDIR(info.st_mode)) return failAndClose(fd, ERROR_ACCESS_DENIED);
  if (path.wantsDirectory) return failAndClose(fd, ERROR_INVALID_NAME);
  const int status = ::fcntl(fd, F_GETFL);
  // COVERAGE_UNREACHABLE: fcntl F_GETFL/F_SETFL fails only for a bad
  // descriptor, and this one was just opened
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    return failAndClose(fd, errorFromErrno(errno));
  }
  const DWORD lockError = takeShareLock(fd, write);
  if (lockError != ERROR_SUCCESS) return failAndClose(fd, lockError);

  // Only a hint: a failure changes nothing the caller can see.
  const DWORD hints = dwFlagsAndAttributes & kHintMask;
  if (hints == FILE_FLAG_RANDOM_ACCESS) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  } else if (hints == FILE_FLAG_SEQUENTIAL_SCAN) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }

  DWORD tableError = ERROR_SUCCESS;
  const HANDLE handle =
      win32_posix::issueHandle(fd, dwDesiredAccess, &tableError);
  if (handle == nullptr) return failAndClose(fd, tableError);
  // Windows clears the last error when an open succeeds.
  t_last_error = ERROR_SUCCESS;
  return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  if (lpNumberOfBytesRead == nullptr || lpOverlapped != nullptr ||
      (lpBuffer == nullptr && nNumberOfBytesToRead != 0)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  const SlotUse use(hFile);
  if (!use) return fail(ERROR_INVALID_HANDLE);
  if ((use.access() & GENERIC_READ) == 0) return fail(ERROR_ACCESS_DENIED);

  // Windows fills the request unless the file ends first; read() may stop
  // early or be interrupted, so it is called until one of those happens.
  char* out = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    const ssize_t count =
        ::read(use.fd(), out + done, nNumberOfBytesToRead - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      *lpNumberOfBytesRead = done;
      return fail(errorFromErrno(errno));
    }
    if (count == 0) break;
    done += static_cast<DWORD>(count);
  }
  *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  if (lpNumberOfBytesWritten == nullptr || lpOverlapped != nullptr ||
      (lpBuffer == nullptr && nNumberOfBytesToWrite != 0)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  const SlotUse use(hFile);
  if (!use) return fail(ERROR_INVALID_HANDLE);
  if ((use.access() & GENERIC_WRITE) == 0) return fail(ERROR_ACCESS_DENIED);

  const char* in = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    const ssize_t count =
        ::write(use.fd(), in + done, nNumberOfBytesToWrite - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // No progress without an error would loop forever; report it instead.
      const DWORD error = count < 0 ? errorFromErrno(errno) : ERROR_GEN_FAILURE;
      *lpNumberOfBytesWritten = done;
      return fail(error);
    }
    done += static_cast<DWORD>(count);
  }
  *lpNumberOfBytesWritten = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove,
                     PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  if (lpDistanceToMoveHigh != nullptr || dwMoveMethod != FILE_BEGIN) {
    fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const SlotUse use(hFile);
  if (!use) {
    fail(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value.
  if (lDistanceToMove < 0) {
    fail(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t position = ::lseek(use.fd(), lDistanceToMove, SEEK_SET);
  if (position < 0) {
    fail(errorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  return static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  if (lpFileSize == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const SlotUse use(hFile);
  if (!use) return fail(ERROR_INVALID_HANDLE);
  struct stat info;
  if (::fstat(use.fd(), &info) != 0) return fail(errorFromErrno(errno));
  lpFileSize->QuadPart = static_cast<std::int64_t>(info.st_size);
  return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR lpFileName,
                          GET_FILEEX_INFO_LEVELS fInfoLevelId,
                          LPVOID lpFileInformation) {
  if (lpFileName == nullptr || fInfoLevelId != GetFileExInfoStandard ||
      lpFileInformation == nullptr) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  PathText path;
  // Windows' attributes call gives a network path another code than its
  // open does.
  const DWORD textError = readPathText(lpFileName, ERROR_BAD_DEV_TYPE, &path);
  if (textError != ERROR_SUCCESS) return fail(textError);
  struct stat info;
  if (::stat(path.text, &info) != 0) return fail(pathError(errno, path.text));
  // Unlike CreateFileA, which calls this name invalid.
  if (path.wantsDirectory && !S_ISDIR(info.st_mode)) {
    return fail(ERROR_PATH_NOT_FOUND);
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (S_ISDIR(info.st_mode)) {
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    size = 0;  // Windows reports no size for a directory.
  } else if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    // Read-only is a property of the file on Windows, not of the caller,
    // so the mode bits decide rather than access().
    data.dwFileAttributes = FILE_ATTRIBUTE_READONLY;
  } else {
    data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  }
  // stat keeps no creation time; the status change time is the closest.
  data.ftCreationTime = fileTimeFrom(info.st_ctim);
  data.ftLastAccessTime = fileTimeFrom(info.st_atim);
  data.ftLastWriteTime = fileTimeFrom(info.st_mtim);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  std::memcpy(lpFileInformation, &data, sizeof(data));
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  // On Windows this value is the current process's pseudo-handle, whose
  // close succeeds and does nothing.
  if (hObject == INVALID_HANDLE_VALUE) return TRUE;
  std::uint32_t index = 0;
  const int fd = win32_posix::retireHandle(hObject, &index);
  if (fd < 0) return fail(ERROR_INVALID_HANDLE);
  releaseShareLock(fd);
  const int closed = ::close(fd);
  const int error = errno;
  win32_posix::releaseSlot(index);
  // EINTR from close still leaves the descriptor closed on Linux.
  if (closed != 0 && error != EINTR) return fail(errorFromErrno(error));
  return TRUE;
}

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD dwErrCode) { t_last_error = dwErrCode; }
