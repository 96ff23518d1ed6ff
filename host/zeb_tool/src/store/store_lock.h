// The store-wide lock that keeps zeb runs in several processes from
// meeting half way. A run that changes the store holds it exclusively, a
// run that only reads holds it shared, from before the store is listed
// until the run ends. It is the platform's own file lock (flock on Linux,
// LockFileEx on Windows) on the file kStoreLockName in the store's folder,
// so the operating system drops it when a run ends in any way, killed too.
#ifndef HOST_ZEB_TOOL_SRC_STORE_STORE_LOCK_H_
#define HOST_ZEB_TOOL_SRC_STORE_STORE_LOCK_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/lock_file.h"

namespace zeb_tool {

inline constexpr char kStoreLockName[] = ".zeb-lock";
// How long a run waits for the lock, in seconds, unless the environment
// variable kLockWaitVariable gives another whole number (0: not at all).
inline constexpr int kDefaultLockWaitSeconds = 60;
inline constexpr char kLockWaitVariable[] = "ZEB_LOCK_WAIT";

class StoreLock {
 public:
  enum class Mode { kShared, kExclusive };

  // Takes the lock of the store folder `directory`, which exists. When
  // another run holds it, says so on standard error and waits; throws
  // CommandFailed when the wait runs out or the lock file cannot be made,
  // opened or locked, or is no regular file (a link, a FIFO, a folder). No
  // run goes on without the lock, but one that only reads a store that has
  // no lock file and where this user cannot make one: a read-only file
  // system, or another user's store this one may only read. Such a reader
  // keeps no writer out; each bitmap it reads is still read whole or not at
  // all, as the library's streams exclude a writer from a file being read,
  // but a listing may be out of date as soon as it is printed.
  StoreLock(const std::string& directory, Mode mode);
  ~StoreLock();

  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // The lock file held; nullptr for a reader that holds none (see above).
  const LockFile* file() const { return file_.get(); }

 private:
  std::unique_ptr<LockFile> file_;  // nullptr: no lock file, see above
};

// Tries `attempt` until it takes the lock: at once, or after waiting for
// another run (saying so on standard error) up to `waitSeconds`. A lock that
// cannot be taken for any other reason than another run's is refused at
// once. Throws CommandFailed, naming the store `directory`.
void takeLock(const std::string& directory, int waitSeconds,
              const std::function<LockFile::Outcome(std::string&)>& attempt);

// The wait the environment asks for; throws CommandFailed when it is not a
// whole number of seconds.
int lockWaitSeconds();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_STORE_LOCK_H_
