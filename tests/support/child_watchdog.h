// Waits on a forked child that fail within seconds when the child hangs
// (a lock of the parent's left held in it, say), with the test's own
// message, rather than at the test's timeout. A child that works answers at
// once; the limit only bounds a hang. POSIX only.
#ifndef TESTS_SUPPORT_CHILD_WATCHDOG_H_
#define TESTS_SUPPORT_CHILD_WATCHDOG_H_

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zeb_test {

constexpr int kChildSeconds = 20;

// Whether `fd` has data, or its end, within `seconds`.
inline bool readableWithin(int fd, int seconds = kChildSeconds) {
  pollfd wanted{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&wanted, 1, seconds * 1000);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// The child's wait status once it ends, or -1 when it has not ended within
// `seconds` (it is killed then) or cannot be waited for.
inline int waitChildWithin(pid_t child, int seconds = kChildSeconds) {
#if defined(SYS_pidfd_open)
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (handle >= 0) {
    const bool ended = readableWithin(handle, seconds);
    ::close(handle);
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      return -1;
    }
  }
#endif
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace zeb_test

#endif  // !defined(_WIN32)

#endif  // TESTS_SUPPORT_CHILD_WATCHDOG_H_
