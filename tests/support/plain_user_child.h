// Work that needs a user without root's rights, when the tests run as
// root (as CI runs them): a forked child drops to nobody and runs it. POSIX
// only.
#ifndef TESTS_SUPPORT_PLAIN_USER_CHILD_H_
#define TESTS_SUPPORT_PLAIN_USER_CHILD_H_

#if !defined(_WIN32)
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/child_watchdog.h"

namespace zeb_test {

// What `work` returned in a forked child, or why the child ended
// otherwise; a child that hangs (on a lock left held across fork(), say) is
// killed within seconds and said to.
inline std::string inForkedChild(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return "no pipe";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const std::string said = work();
    const ssize_t written = ::write(channel[1], said.data(), said.size());
    ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 4);
  }
  ::close(channel[1]);
  std::string said;
  char piece[256];
  ssize_t got;
  for (;;) {
    if (!readableWithin(channel[0])) {
      ::close(channel[0]);
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      return "the child hung: no answer within " +
             std::to_string(kChildSeconds) + " s";
    }
    got = ::read(channel[0], piece, sizeof piece);
    if (got <= 0) break;
    said.append(piece, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  const int status = waitChildWithin(child);
  if (status == -1) {
    return "the child hung: it did not end within " +
           std::to_string(kChildSeconds) + " s";
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child ended with status " + std::to_string(status);
  }
  return said;
}

// What `work` returned in a forked child that runs as nobody when this
// process is root (as this process's own user otherwise), or why the child
// ended otherwise.
inline std::string inPlainUserChild(const std::function<std::string()>& work) {
  return inForkedChild([&]() -> std::string {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    return work();
  });
}

}  // namespace zeb_test

#endif  // !defined(_WIN32)

#endif  // TESTS_SUPPORT_PLAIN_USER_CHILD_H_
