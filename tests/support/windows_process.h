// CreateProcessA for tests that start programs of their own on Windows.
#ifndef TESTS_SUPPORT_WINDOWS_PROCESS_H_
#define TESTS_SUPPORT_WINDOWS_PROCESS_H_

#if defined(_WIN32)
#include <windows.h>

namespace zeb_test {

// CreateProcessA, tried up to three times while it fails with
// ERROR_INTERNAL_ERROR. Wine now and then cannot set up a new process (most
// likely its loader failing to reserve the address space the process needs)
// and says so with that error; the program has not run, and the next try
// starts it.
inline BOOL createProcess(LPCSTR application, LPSTR commandLine,
                          BOOL inheritHandles, LPSTARTUPINFOA startup,
                          LPPROCESS_INFORMATION process) {
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(application, commandLine, nullptr, nullptr,
                       inheritHandles, 0, nullptr, nullptr, startup, process)) {
      return TRUE;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) {
      return FALSE;
    }
  }
}

}  // namespace zeb_test

#endif  // defined(_WIN32)

#endif  // TESTS_SUPPORT_WINDOWS_PROCESS_H_
