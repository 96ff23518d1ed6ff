// A file that carries the platform's own whole-file lock: flock on POSIX,
// LockFileEx on Windows, which the operating system drops when the process
// ends in any way. One file of each pair, lock_file_posix.cc or
// lock_file_win32.cc, is built.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_LOCK_FILE_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_LOCK_FILE_H_

#include <memory>
#include <string>

namespace zeb_tool {

class LockFile {
 public:
  enum class Outcome { kTaken, kHeldElsewhere, kFailed };

  // Opens `path` to lock it, creating it when it is missing. When that
  // cannot be done and `readOnlyWillDo`, opens it to read if it is there.
  // nullptr when neither could be done: with `error` saying why, or with it
  // empty when only reading was asked for and the file cannot be had (a
  // folder this user cannot write).
  static std::unique_ptr<LockFile> open(const std::string& path, bool readOnlyWillDo,
                                        std::string& error);
  ~LockFile();

  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock without waiting: shared, or exclusive. On kFailed,
  // `error` says why.
  Outcome tryLock(bool exclusive, std::string& error);

 private:
  struct Handle;
  explicit LockFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_LOCK_FILE_H_
