// The tool's commands. Each returns the exit status, or throws UsageError,
// CommandFailed or LibraryReported (see errors.h).
#ifndef HOST_ZEB_TOOL_SRC_COMMANDS_COMMANDS_H_
#define HOST_ZEB_TOOL_SRC_COMMANDS_COMMANDS_H_

#include "cli/cli.h"

namespace zeb_tool {

int runNew(const Invocation& invocation);
int runWrite(const Invocation& invocation);
int runRead(const Invocation& invocation);
int runImport(const Invocation& invocation);
int runExport(const Invocation& invocation);
int runList(const Invocation& invocation);
int runInfo(const Invocation& invocation);
int runRemove(const Invocation& invocation);
int runName(const Invocation& invocation);
int runParse(const Invocation& invocation);
int runCheck(const Invocation& invocation);
int runDemo(const Invocation& invocation);
int runHelp(const Invocation& invocation);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_COMMANDS_COMMANDS_H_
