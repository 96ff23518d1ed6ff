// The tool's commands. Each file of this folder holds one command or a
// family of them, each with its options, its help and its run function,
// and gives each command whole as a CommandSpec. A run function returns the
// exit status, or throws UsageError, CommandFailed or LibraryReported (see
// base/errors.h).
#ifndef HOST_ZEB_TOOL_SRC_COMMANDS_COMMANDS_H_
#define HOST_ZEB_TOOL_SRC_COMMANDS_COMMANDS_H_

#include "cli/cli.h"

namespace zeb_tool {

// bitmap_commands.cc: registering and removing bitmaps.
CommandSpec newCommand();
CommandSpec removeCommand();

// data_commands.cc: pixel data and pictures in and out.
CommandSpec writeCommand();
CommandSpec readCommand();
CommandSpec importCommand();
CommandSpec exportCommand();

// listing_commands.cc: what a store holds.
CommandSpec listCommand();
CommandSpec infoCommand();
CommandSpec checkCommand();

// sheet_command.cc: one page that shows the whole store.
CommandSpec sheetCommand();

// name_commands.cc: names and descriptions, without a store.
CommandSpec nameCommand();
CommandSpec parseCommand();

// demo.cc: the library's main job, end to end.
CommandSpec demoCommand();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_COMMANDS_COMMANDS_H_
