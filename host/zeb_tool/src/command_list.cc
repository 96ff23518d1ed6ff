/*
 * Builds the list of commands and runs `help`, which is itself an entry of that list. There is no
 * circle in this: helpCommand stores only the address of runHelp, and runHelp asks for the list
 * when it runs, by which time the list is complete.
 */
#include "command_list.h"

#include <iostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "commands/commands.h"

namespace zeb_tool {

namespace {

// `help` stands here, with the list it shows.
int runHelp(const Invocation& invocation) {
  if (invocation.operands.empty()) {
    std::cout << toolHelp(commands());
    return kExitOk;
  }
  const CommandSpec* command = findCommand(commands(), invocation.operands[0]);
  if (command == nullptr) {
    throw UsageError("unknown command '" + invocation.operands[0] + "'");
  }
  std::cout << commandHelp(*command);
  return kExitOk;
}

CommandSpec helpCommand() {
  return {"help",
          "[COMMAND]",
          0,
          1,
          {},
          "the tool's help, or a command's",
          "Prints the tool's help, or with COMMAND that command's help (as\n"
          "zeb COMMAND --help does).\n",
          runHelp};
}

}  // namespace

const std::vector<CommandSpec>& commands() {
  // Built on the first call and kept until the program ends, so pointers into it stay good. The
  // entries copy option rows that are namespace-scope constants of other sources, so the first
  // call must come after static initialization.
  static const std::vector<CommandSpec> kCommands = {
      newCommand(),    writeCommand(), readCommand(),  importCommand(),
      exportCommand(), listCommand(),  infoCommand(),  removeCommand(),
      nameCommand(),   parseCommand(), checkCommand(), sheetCommand(),
      demoCommand(),   helpCommand(),
  };
  return kCommands;
}

}  // namespace zeb_tool
