/*
 * Opens a lock file and locks its first byte with LockFileEx on the handle that Handle owns.
 * open() asks for read and write access, falls back to reading where that will do, and then checks
 * through the handle that it got a plain disk file. tryLock() and identify() work on that same
 * handle, which is closed with the LockFile.
 */
#include "platform/lock_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zeb_tool {

namespace {

std::string lastSystemError() {
  return "Windows error " + std::to_string(GetLastError());
}

}  // namespace

struct LockFile::Handle {
  HANDLE file;
  ~Handle() { CloseHandle(file); }
};

LockFile::LockFile(std::unique_ptr<Handle> handle)
    : handle_(std::move(handle)) {}
LockFile::~LockFile() = default;

std::unique_ptr<LockFile> LockFile::open(const std::string& directory,
                                         const std::string& path,
                                         bool readOnlyWillDo,
                                         std::string& error) {
  (void)directory;  // Windows keeps no group bits to follow
  error.clear();
  // Every run shares the file; only the lock on its first byte excludes. A
  // reparse point is opened itself, never followed out of the store.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // OPEN_ALWAYS opens the file or makes it in one call, so runs that start together need not agree
  // on who makes it.
  HANDLE file = CreateFileA(
      path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // Read access is enough for LockFileEx, for a shared and for an exclusive lock.
  if (file == INVALID_HANDLE_VALUE && readOnlyWillDo) {
    file = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot open " + path + ": " + lastSystemError();
    return nullptr;
  }
  std::unique_ptr<LockFile> lock(
      new LockFile(std::unique_ptr<Handle>(new Handle{file})));
  // Since a reparse point was not followed, the handle shows its own attributes, and the test
  // below can refuse it.
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(file, &information) == 0 ||
      (information.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    error = path + " is not a regular file";
    return nullptr;
  }
  return lock;
}

LockFile::Outcome LockFile::tryLock(bool exclusive, std::string& error) {
  // The zeroed offset and the length of 1 name byte 0 in every run, so their locks meet. The byte
  // need not exist: an empty file can be locked too.
  OVERLAPPED where{};
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(handle_->file, flags, 0, 1, 0, &where) != 0) {
    return Outcome::kTaken;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    return Outcome::kHeldElsewhere;
  }
  error = "Windows error " + std::to_string(code);
  return Outcome::kFailed;
}

}  // namespace zeb_tool

namespace zeb_tool {

bool LockFile::identify(FileIdentity& identity) const {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle_->file, &information) == 0) {
    return false;
  }
  identity.device = information.dwVolumeSerialNumber;
  // The halves join into one 64-bit number: high 1 and low 5 give 0x100000005. The cast comes
  // first because a 32-bit value cannot be shifted by 32.
  identity.index =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
      information.nFileIndexLow;
  identity.links = information.nNumberOfLinks;
  return true;
}

}  // namespace zeb_tool
