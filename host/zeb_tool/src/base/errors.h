// How a command ends when it cannot do its job. Each carries a one-line
// reason; main() prints it on standard error and exits with the status.
#ifndef HOST_ZEB_TOOL_SRC_BASE_ERRORS_H_
#define HOST_ZEB_TOOL_SRC_BASE_ERRORS_H_

#include <stdexcept>
#include <string>

namespace zeb_tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitReported = 3;

// The command line is wrong: exit status 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& reason) : std::runtime_error(reason) {}
};

// The command was refused or failed before or without a library report
// (an unknown id, a missing file, a picture of the wrong kind): status 1.
class CommandFailed : public std::runtime_error {
 public:
  explicit CommandFailed(const std::string& reason)
      : std::runtime_error(reason) {}
};

// The library made fatal reports (already shown on standard error by the
// diagnostics library): status 3.
class LibraryReported : public std::runtime_error {
 public:
  explicit LibraryReported(const std::string& reason)
      : std::runtime_error(reason) {}
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_BASE_ERRORS_H_
