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

namespace zeb_test {

// What `work` returned in a forked child, or why the child ended
// otherwise.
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
  while ((got = ::read(channel[0], piece, sizeof piece)) > 0) {
    said.append(piece, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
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
