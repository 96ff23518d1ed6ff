#include "posix/win32_file_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

// A HANDLE carries the slot's tag in its high word, so the layer needs
// 64-bit pointers.
static_assert(sizeof(std::uintptr_t) >= 8, "handles carry 64 bits");

// Handle table. Slots live in chunks that are allocated on demand and never
// freed, so a stale or forged handle can be checked against its slot without
// a lock and without touching freed memory. A slot's tag is its generation
// shifted left by one, with bit 0 set while a file is open in it; the handle
// carries the tag it was issued with, so once the slot is closed or reused
// the handle no longer matches.
constexpr unsigned kChunkBits = 10;
constexpr std::uint32_t kChunkSlots = 1u << kChunkBits;
constexpr unsigned kIndexBits = 20;
constexpr std::uint32_t kMaxSlots = 1u << kIndexBits;
constexpr std::uint32_t kMaxChunks = kMaxSlots / kChunkSlots;
constexpr std::uint32_t kInUse = 1;
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// Handle layout: tag in bits 32..63, a fixed marker in bits 24..31, the slot
// index in bits 2..21, zeros elsewhere. The marker and the zero bits make
// values the layer never issued (small integers, pointers, the pseudo
// handles near -1) fail the check before any slot is looked at.
constexpr std::uint64_t kMarker = 0x5Au << 24;
constexpr std::uint64_t kIndexField = std::uint64_t{kMaxSlots - 1} << 2;

// One cache line each: every call on a handle counts itself in and out of
// its slot, and handles that different threads use side by side must not
// share a line, or their calls contend although they take no lock.
constexpr std::size_t kCacheLine = 64;

struct alignas(kCacheLine) Slot {
  std::atomic<std::uint32_t> tag{0};
  // Calls in progress on this slot; a close waits for them before it
  // closes the descriptor, so none of them uses a reused descriptor.
  std::atomic<std::uint32_t> users{0};
  // Written before the tag is published and read only under a matching tag.
  int fd = -1;
  DWORD access = 0;
  // Guarded by g_table_mutex.
  std::uint32_t next_free = kNoSlot;
};

struct Chunk {
  Slot slots[kChunkSlots];
};

// All constant-initialized, so the layer works from other static
// initializers too.
std::atomic<Chunk*> g_chunks[kMaxChunks];
std::mutex g_table_mutex;
std::uint32_t g_free_head = kNoSlot;  // Guarded by g_table_mutex.
std::uint32_t g_next_fresh = 0;       // Guarded by g_table_mutex.

thread_local DWORD t_last_error = ERROR_SUCCESS;

BOOL Fail(DWORD error) {
  t_last_error = error;
  return FALSE;
}

Slot* SlotAt(std::uint32_t index) {
  Chunk* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk != nullptr ? &chunk->slots[index & (kChunkSlots - 1)] : nullptr;
}

HANDLE EncodeHandle(std::uint32_t index, std::uint32_t tag) {
  const std::uint64_t value =
      (std::uint64_t{tag} << 32) | kMarker | (std::uint64_t{index} << 2);
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

// The slot a handle names and the tag it was issued with, or null when the
// value was never issued by the layer. Dereferences nothing but the table.
Slot* DecodeHandle(HANDLE handle, std::uint32_t* index, std::uint32_t* tag) {
  const std::uint64_t value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & 0xFFFFFFFFu & ~kIndexField) != kMarker) return nullptr;
  *tag = static_cast<std::uint32_t>(value >> 32);
  if ((*tag & kInUse) == 0) return nullptr;
  *index = static_cast<std::uint32_t>((value & kIndexField) >> 2);
  return SlotAt(*index);
}

// Holds an open handle's slot for the length of one call. The user count is
// raised before the tag is checked a second time, so a concurrent close
// either sees this call and waits for it, or this call sees the close.
class SlotUse {
 public:
  explicit SlotUse(HANDLE handle) {
    std::uint32_t index = 0;
    std::uint32_t tag = 0;
    Slot* slot = DecodeHandle(handle, &index, &tag);
    if (slot == nullptr || slot->tag.load() != tag) return;
    slot->users.fetch_add(1);
    if (slot->tag.load() != tag) {
      slot->users.fetch_sub(1);
      return;
    }
    slot_ = slot;
  }
  ~SlotUse() {
    if (slot_ != nullptr) slot_->users.fetch_sub(1);
  }
  SlotUse(const SlotUse&) = delete;
  SlotUse& operator=(const SlotUse&) = delete;

  explicit operator bool() const { return slot_ != nullptr; }
  int fd() const { return slot_->fd; }
  DWORD access() const { return slot_->access; }

 private:
  Slot* slot_ = nullptr;
};

// Takes a free slot, or a fresh one from a new chunk. Fails with the Win32
// error to report.
Slot* AllocateSlot(std::uint32_t* index, DWORD* error) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  if (g_free_head != kNoSlot) {
    *index = g_free_head;
    Slot* slot = SlotAt(*index);
    g_free_head = slot->next_free;
    return slot;
  }
  if (g_next_fresh == kMaxSlots) {
    *error = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  *index = g_next_fresh;
  std::atomic<Chunk*>& chunk = g_chunks[*index >> kChunkBits];
  if (chunk.load(std::memory_order_relaxed) == nullptr) {
    Chunk* fresh = new (std::nothrow) Chunk;
    if (fresh == nullptr) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    chunk.store(fresh, std::memory_order_release);
  }
  ++g_next_fresh;
  return SlotAt(*index);
}

void FreeSlot(std::uint32_t index, Slot* slot) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  slot->next_free = g_free_head;
  g_free_head = index;
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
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
DWORD MissingPathError(const char* path) {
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

DWORD PathError(int error, const char* path) {
  return error == ENOENT ? MissingPathError(path) : ErrorFromErrno(error);
}

// Closes a descriptor on a failure path without disturbing the error that
// is being reported.
HANDLE FailAndClose(int fd, DWORD error) {
  ::close(fd);
  Fail(error);
  return INVALID_HANDLE_VALUE;
}

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
constexpr std::int64_t kTicksPerSecond = 10000000;

FILETIME FileTimeFrom(const struct timespec& time) {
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

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
  const DWORD hints = dwFlagsAndAttributes & kHintMask;
  if (lpFileName == nullptr || dwDesiredAccess == 0 ||
      (dwDesiredAccess & ~kAccessMask) != 0 || dwShareMode != FILE_SHARE_READ ||
      lpSecurityAttributes != nullptr ||
      dwCreationDisposition != OPEN_EXISTING ||
      (dwFlagsAndAttributes & ~kHintMask) != FILE_ATTRIBUTE_NORMAL ||
      hints == kHintMask || hTemplateFile != nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }

  const bool write = (dwDesiredAccess & GENERIC_WRITE) != 0;
  const bool read = (dwDesiredAccess & GENERIC_READ) != 0;
  const int mode = read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  // Non-blocking only for the open itself, so that a FIFO cannot stall it.
  const int fd = ::open(lpFileName, mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    Fail(PathError(errno, lpFileName));
    return INVALID_HANDLE_VALUE;
  }

  struct stat info;
  if (::fstat(fd, &info) != 0) return FailAndClose(fd, ErrorFromErrno(errno));
  // Linux opens a directory for reading; Windows refuses to without
  // FILE_FLAG_BACKUP_SEMANTICS.
  if (S_ISDIR(info.st_mode)) return FailAndClose(fd, ERROR_ACCESS_DENIED);
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    return FailAndClose(fd, ErrorFromErrno(errno));
  }

  // FILE_SHARE_READ: readers share, a writer excludes every other handle.
  // Locks of an open file description hold between handles of one process
  // as well as between processes, and go with the descriptor's close.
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
  if (locked != 0) {
    const int error = errno;
    return FailAndClose(fd, error == EAGAIN || error == EACCES
                                ? ERROR_SHARING_VIOLATION
                                : ErrorFromErrno(error));
  }

  // Only a hint: a failure changes nothing the caller can see.
  if (hints == FILE_FLAG_RANDOM_ACCESS) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  } else if (hints == FILE_FLAG_SEQUENTIAL_SCAN) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }

  std::uint32_t index = 0;
  DWORD error = ERROR_SUCCESS;
  Slot* slot = AllocateSlot(&index, &error);
  if (slot == nullptr) return FailAndClose(fd, error);
  slot->fd = fd;
  slot->access = dwDesiredAccess;
  const std::uint32_t tag = slot->tag.load() | kInUse;
  slot->tag.store(tag);
  return EncodeHandle(index, tag);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  if (lpNumberOfBytesRead == nullptr || lpOverlapped != nullptr ||
      (lpBuffer == nullptr && nNumberOfBytesToRead != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const SlotUse use(hFile);
  if (!use) return Fail(ERROR_INVALID_HANDLE);
  if ((use.access() & GENERIC_READ) == 0) return Fail(ERROR_ACCESS_DENIED);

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
      return Fail(ErrorFromErrno(errno));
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
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const SlotUse use(hFile);
  if (!use) return Fail(ERROR_INVALID_HANDLE);
  if ((use.access() & GENERIC_WRITE) == 0) return Fail(ERROR_ACCESS_DENIED);

  const char* in = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    const ssize_t count =
        ::write(use.fd(), in + done, nNumberOfBytesToWrite - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // No progress without an error would loop forever; report it instead.
      const DWORD error = count < 0 ? ErrorFromErrno(errno) : ERROR_GEN_FAILURE;
      *lpNumberOfBytesWritten = done;
      return Fail(error);
    }
    done += static_cast<DWORD>(count);
  }
  *lpNumberOfBytesWritten = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove,
                     PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  if (lpDistanceToMoveHigh != nullptr || dwMoveMethod != FILE_BEGIN) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const SlotUse use(hFile);
  if (!use) {
    Fail(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value.
  if (lDistanceToMove < 0) {
    Fail(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t position = ::lseek(use.fd(), lDistanceToMove, SEEK_SET);
  if (position < 0) {
    Fail(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  return static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  if (lpFileSize == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const SlotUse use(hFile);
  if (!use) return Fail(ERROR_INVALID_HANDLE);
  struct stat info;
  if (::fstat(use.fd(), &info) != 0) return Fail(ErrorFromErrno(errno));
  lpFileSize->QuadPart = static_cast<std::int64_t>(info.st_size);
  return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR lpFileName,
                          GET_FILEEX_INFO_LEVELS fInfoLevelId,
                          LPVOID lpFileInformation) {
  if (lpFileName == nullptr || fInfoLevelId != GetFileExInfoStandard ||
      lpFileInformation == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  struct stat info;
  if (::stat(lpFileName, &info) != 0) {
    return Fail(PathError(errno, lpFileName));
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
  data.ftCreationTime = FileTimeFrom(info.st_ctim);
  data.ftLastAccessTime = FileTimeFrom(info.st_atim);
  data.ftLastWriteTime = FileTimeFrom(info.st_mtim);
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
  std::uint32_t tag = 0;
  Slot* slot = DecodeHandle(hObject, &index, &tag);
  // Moving to the next generation, not in use, retires every copy of the
  // handle at once; of two racing closes only one gets past this.
  std::uint32_t expected = tag;
  if (slot == nullptr ||
      !slot->tag.compare_exchange_strong(expected, (tag & ~kInUse) + 2)) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  while (slot->users.load() != 0) std::this_thread::yield();
  const int fd = slot->fd;
  slot->fd = -1;
  slot->access = 0;
  const int closed = ::close(fd);
  const int error = errno;
  FreeSlot(index, slot);
  // EINTR from close still leaves the descriptor closed on Linux.
  if (closed != 0 && error != EINTR) return Fail(ErrorFromErrno(error));
  return TRUE;
}

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD dwErrCode) { t_last_error = dwErrCode; }
