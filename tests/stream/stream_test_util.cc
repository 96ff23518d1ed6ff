/*
 * Makes test files of a chosen length by moving the end of the file instead of writing data, with
 * a Windows and a POSIX branch. Both end in one success flag, checked once.
 */
#include "stream/stream_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>
#else
#include <unistd.h>
#endif

namespace stream_test {

std::string makeSizedFile(const ScratchDirectory& directory,
                          const std::string& name, std::uint64_t size) {
  const std::string file = directory.pathOf(name);
#if defined(_WIN32)
  const HANDLE handle =
      CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  bool resized = handle != INVALID_HANDLE_VALUE;
  if (resized) {
    // Best effort: without it NTFS reserves the space, which costs disk
    // but no time.
    DWORD returned = 0;
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                    nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile puts the end at the current file pointer, so the pointer has to move first.
    resized = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
              SetEndOfFile(handle);
    // CloseHandle stands on the left of && so that it runs even when the resize failed.
    resized = CloseHandle(handle) && resized;
  }
#else
  directory.makeFile(name, "");
  const bool resized = ::truncate(file.c_str(), static_cast<off_t>(size)) == 0;
#endif
  // A non-fatal check, so the path is returned even after a failure.
  EXPECT_TRUE(resized) << "could not make " << file << " of " << size
                       << " bytes";
  return file;
}

}  // namespace stream_test
