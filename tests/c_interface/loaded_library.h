// A shared library loaded while the test runs and unloaded when it asks,
// for the tests of what outlives an unload. The platform files hold the
// system's calls.
#ifndef TESTS_C_INTERFACE_LOADED_LIBRARY_H_
#define TESTS_C_INTERFACE_LOADED_LIBRARY_H_

#include <string>

namespace zeb_c_test {

class LoadedLibrary {
 public:
  // Loads `file`; loaded() says whether that worked, error() why not.
  explicit LoadedLibrary(const std::string& file);
  ~LoadedLibrary() { unload(); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // The address of the exported function `name`, or nullptr.
  void* function(const char* name) const;
  // Gives the library back; true when the system took it back.
  bool unload();

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace zeb_c_test

#endif  // TESTS_C_INTERFACE_LOADED_LIBRARY_H_
