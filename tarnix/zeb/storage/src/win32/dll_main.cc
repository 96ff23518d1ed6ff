// The library's entry point on Windows. It starts nothing: the library runs
// on its host's threads and needs no per-thread notifications.
//
// COVERAGE_UNMEASURED: the Windows DLL entry point, compiled into the Windows
// build only
#include "win32/win32_file.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
