// The zeb tool run in the test's own process, as main() runs it but for
// the exit: a refused command shows as the CommandFailed it threw.
#ifndef TESTS_ZEB_TOOL_RUN_TOOL_H_
#define TESTS_ZEB_TOOL_RUN_TOOL_H_

#include <string>
#include <vector>

#include "base/errors.h"
#include "cli/cli.h"
#include "command_list.h"

namespace zeb_tool {

inline int runTool(const std::vector<std::string>& arguments) {
  std::string command;
  const Invocation invocation =
      parseCommandLine(commands(), arguments, command);
  return findCommand(commands(), command)->run(invocation);
}

// The refusal of a run, or "" when it ran.
inline std::string refusalOf(const std::vector<std::string>& arguments) {
  try {
    runTool(arguments);
  } catch (const CommandFailed& failed) {
    return failed.what();
  }
  return "";
}

}  // namespace zeb_tool

#endif  // TESTS_ZEB_TOOL_RUN_TOOL_H_
