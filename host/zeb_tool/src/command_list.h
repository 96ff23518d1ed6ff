// The tool's command list, the one place that knows every command: the
// parser, the help and main() take it from here.
#ifndef HOST_ZEB_TOOL_SRC_COMMAND_LIST_H_
#define HOST_ZEB_TOOL_SRC_COMMAND_LIST_H_

#include <vector>

#include "cli/cli.h"

namespace zeb_tool {

// Every command, in the order the tool's help lists them.
const std::vector<CommandSpec>& commands();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_COMMAND_LIST_H_
