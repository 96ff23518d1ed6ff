/*
 * Locks a store in two steps: the lock file is opened, then the lock is tried until it is taken,
 * fails or time runs out. StoreLock does the opening and hands its try as a callable to takeLock,
 * which does the waiting and the messages without knowing the file. A refusal or a timeout leaves
 * as CommandFailed.
 */
#include "store/store_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "base/errors.h"
#include "platform/lock_file.h"

namespace zeb_tool {

namespace {

std::string lockPath(const std::string& directory) {
  // An empty directory counts as ending in a slash, so the path stays relative: "" gives
  // ".zeb-lock", while "a" and "a/" both give "a/.zeb-lock".
  const char last = directory.empty() ? '/' : directory.back();
  return last == '/' || last == '\\' ? directory + kStoreLockName
                                     : directory + "/" + kStoreLockName;
}

}  // namespace

int lockWaitSeconds() {
  const char* given = std::getenv(kLockWaitVariable);
  if (given == nullptr || *given == '\0') {
    return kDefaultLockWaitSeconds;
  }
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good value.
  errno = 0;
  const long seconds = std::strtol(given, &end, 10);
  // Text without digits leaves `end` at its start, so "abc" is refused here just as "5s" is.
  if (*end != '\0' || errno == ERANGE || seconds < 0 || seconds > 86400) {
    throw CommandFailed(
        std::string(kLockWaitVariable) + " is '" + given +
        "'; it takes the seconds to wait for the store, 0 to 86400");
  }
  return static_cast<int>(seconds);
}

namespace {

CommandFailed cannotLock(const std::string& directory, const std::string& why) {
  return CommandFailed("cannot lock the store '" + directory + "': " + why +
                       "; nothing was done");
}

}  // namespace

StoreLock::StoreLock(const std::string& directory, Mode mode) {
  // Read before the lock file is opened, so a bad setting fails the run before the folder is
  // touched.
  const int waitSeconds = lockWaitSeconds();
  const std::string path = lockPath(directory);
  std::string error;
  file_ = LockFile::open(directory, path, mode == Mode::kShared, error);
  if (file_ == nullptr && error.empty()) {
    return;  // a reader that cannot make the lock file: see the header
  }
  if (file_ == nullptr) {
    throw cannotLock(directory, error);
  }
  const bool exclusive = mode == Mode::kExclusive;
  takeLock(directory, waitSeconds,
           [&](std::string& why) { return file_->tryLock(exclusive, why); });
}

void takeLock(const std::string& directory, int waitSeconds,
              const std::function<LockFile::Outcome(std::string&)>& attempt) {
  std::string error;
  const LockFile::Outcome first = attempt(error);
  if (first == LockFile::Outcome::kTaken) {
    return;
  }
  if (first == LockFile::Outcome::kFailed) {
    throw cannotLock(directory, error);
  }
  // Out at once, whatever buffering standard error has: someone may be
  // waiting for this line.
  const std::string note =
      "zeb: waiting for another zeb run to finish with the store '" +
      directory + "' (giving up after " + std::to_string(waitSeconds) + " s)\n";
  // Pushes out earlier stream output first, so the note written through stdio comes after it.
  std::cerr.flush();
  std::fputs(note.c_str(), stderr);
  std::fflush(stderr);
  // The platforms' blocking waits cannot be given a time limit; a short
  // poll costs nothing next to the run being waited for.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  // With a wait of 0 the body never runs: the first attempt was the only one. With 1 second there
  // are at most about 50 more.
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const LockFile::Outcome next = attempt(error);
    if (next == LockFile::Outcome::kTaken) {
      return;
    }
    // A real failure ends the wait at once; only a lock held elsewhere is worth another try.
    if (next == LockFile::Outcome::kFailed) {
      throw cannotLock(directory, error);
    }
  }
  throw CommandFailed("gave up waiting: another zeb run kept the store '" +
                      directory + "' busy for " + std::to_string(waitSeconds) +
                      " s; nothing was done (" + kLockWaitVariable +
                      " sets the seconds to wait)");
}

StoreLock::~StoreLock() = default;

}  // namespace zeb_tool
