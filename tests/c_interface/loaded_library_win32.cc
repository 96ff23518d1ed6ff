/*
 * Backs LoadedLibrary with LoadLibraryA, GetProcAddress and FreeLibrary, holding the HMODULE as a
 * void pointer, null when nothing is loaded.
 */
#include <windows.h>

#include "loaded_library.h"

namespace zeb_c_test {

LoadedLibrary::LoadedLibrary(const std::string& file)
    : handle_(LoadLibraryA(file.c_str())) {
  if (handle_ == nullptr) {
    error_ = "LoadLibraryA failed with " + std::to_string(GetLastError());
  }
}

void* LoadedLibrary::function(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle_), name));
}

bool LoadedLibrary::unload() {
  if (handle_ == nullptr) return true;
  // FreeLibrary returns nonzero on success, the reverse of dlclose.
  const bool done = FreeLibrary(static_cast<HMODULE>(handle_)) != 0;
  handle_ = nullptr;
  return done;
}

}  // namespace zeb_c_test
