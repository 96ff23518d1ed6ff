// The Win32 file functions the stream uses: kernel32 on Windows, the POSIX
// layer elsewhere. The stream's source is the same on both.
#ifndef TARNIX_ZEB_STORAGE_WIN32_FILE_WIN32_WIN32_FILE_H_
#define TARNIX_ZEB_STORAGE_WIN32_FILE_WIN32_WIN32_FILE_H_

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "posix/win32_file_posix.h"
#endif

#endif  // TARNIX_ZEB_STORAGE_WIN32_FILE_WIN32_WIN32_FILE_H_
