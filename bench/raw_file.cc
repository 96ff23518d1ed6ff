/*
 * Moves whole buffers through the platform's own file calls, with one implementation for Windows
 * and one for POSIX. An object holds at most one open file: open closes the previous one first,
 * and close puts the handle back to its empty value, so the destructor can call it in either
 * state. A failed system call goes through fail, which stores the reason for error() and returns
 * false.
 */
#include "raw_file.h"

#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace zeb_bench {

RawFile::~RawFile() { close(); }

// Call directly after the failing system call, since this reads GetLastError or errno. The false
// it returns lets callers return its result.
bool RawFile::fail(const char* what) {
#if defined(_WIN32)
  error_ =
      std::string(what) + " failed, error " + std::to_string(GetLastError());
#else
  error_ = std::string(what) + " failed: " + std::strerror(errno);
#endif
  return false;
}

#if defined(_WIN32)

bool RawFile::open(const std::string& path, bool write) {
  close();
  handle_ = CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not as null; close tests for null, so
    // the member must be reset.
    handle_ = nullptr;
    return fail("CreateFileA");
  }
  return true;
}

bool RawFile::read(void* buffer, std::size_t size) {
  DWORD done = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &done, nullptr)) {
    return fail("ReadFile");
  }
  if (done != size) {
    error_ = "ReadFile: short read";
    return false;
  }
  return true;
}

bool RawFile::write(const void* buffer, std::size_t size) {
  DWORD done = 0;
  if (!WriteFile(handle_, buffer, static_cast<DWORD>(size), &done, nullptr)) {
    return fail("WriteFile");
  }
  if (done != size) {
    error_ = "WriteFile: short write";
    return false;
  }
  return true;
}

bool RawFile::close() {
  if (handle_ == nullptr) return true;
  const BOOL closed = CloseHandle(handle_);
  handle_ = nullptr;
  return closed ? true : fail("CloseHandle");
}

#else

bool RawFile::open(const std::string& path, bool write) {
  close();
  fd_ = ::open(path.c_str(), (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  return fd_ >= 0 ? true : fail("open");
}

// read() and write() may move less than asked; a careful host loops, as the
// library's POSIX layer does.
bool RawFile::read(void* buffer, std::size_t size) {
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::read(fd_, out + done, size - done);
    // A signal came before any byte moved, so asking again loses nothing.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail("read");
    if (count == 0) {
      error_ = "read: end of file";
      return false;
    }
    // With 100 bytes asked and 60 read, the next call asks for 40 at offset 60.
    done += static_cast<std::size_t>(count);
  }
  return true;
}

bool RawFile::write(const void* buffer, std::size_t size) {
  const char* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::write(fd_, in + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return fail("write");
    done += static_cast<std::size_t>(count);
  }
  return true;
}

bool RawFile::close() {
  if (fd_ < 0) return true;
  const int closed = ::close(fd_);
  // Cleared even when close fails: the system may hand the same number to another open, and a
  // second close would hit that file.
  fd_ = -1;
  return closed == 0 ? true : fail("close");
}

#endif

}  // namespace zeb_bench
