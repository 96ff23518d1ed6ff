// A file that carries the platform's own whole-file lock: flock on POSIX,
// LockFileEx on Windows, which the operating system drops when the process
// ends in any way. One file of each pair, lock_file_posix.cc or
// lock_file_win32.cc, is built.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_LOCK_FILE_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_LOCK_FILE_H_

#include <memory>
#include <string>

#include "platform/file_identity.h"

namespace zeb_tool {

class LockFile {
 public:
  enum class Outcome { kTaken, kHeldElsewhere, kFailed };

  // Opens `path` to lock it, creating it when it is missing, without
  // following a link and without waiting on a FIFO or a device; it must be
  // a regular file. When it cannot be opened to write and `readOnlyWillDo`,
  // opens it to read. Made anew, it takes the group write bit of its folder
  // `directory`, so that the other writers of a shared store can open it.
  // nullptr when it cannot be had: with `error` saying why, or with `error`
  // empty for a reader when there is no lock file and it cannot be made
  // (a read-only file system, or a folder this user may only read).
  static std::unique_ptr<LockFile> open(const std::string& directory,
                                        const std::string& path,
                                        bool readOnlyWillDo,
                                        std::string& error);
  ~LockFile();

  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock without waiting: shared, or exclusive. On kFailed,
  // `error` says why.
  Outcome tryLock(bool exclusive, std::string& error);

  // What the operating system takes for the open lock file; false when it
  // cannot be had.
  bool identify(FileIdentity& identity) const;

 private:
  struct Handle;
  explicit LockFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_LOCK_FILE_H_
