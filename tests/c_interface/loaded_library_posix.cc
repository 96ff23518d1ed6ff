/*
 * Backs LoadedLibrary with dlopen, dlsym and dlclose; a null handle means nothing is loaded.
 */
#include <dlfcn.h>

#include "loaded_library.h"

namespace zeb_c_test {

LoadedLibrary::LoadedLibrary(const std::string& file)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) error_ = dlerror();
}

void* LoadedLibrary::function(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

bool LoadedLibrary::unload() {
  if (handle_ == nullptr) return true;
  const bool done = dlclose(handle_) == 0;
  // Cleared even when dlclose fails, so the destructor's unload() does nothing more.
  handle_ = nullptr;
  return done;
}

}  // namespace zeb_c_test
