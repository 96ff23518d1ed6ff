// zeb: a host program over the Zeb.Storage library. Each run is one host
// process: it starts a storage over the store directory, recovers the
// store from its file names, does one command and ends.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/reports.h"
#include "cli/cli.h"
#include "command_list.h"
#include "kest/tarnix/zeb/zeb_storage_version.h"
#include "pictures/common/picture_format.h"
#include "platform/standard_streams.h"
#include "store/store.h"

namespace {

int runCommand(const zeb_tool::Invocation& invocation,
               const zeb_tool::CommandSpec* definition) {
  using namespace zeb_tool;
  if (invocation.help) {
    std::cout << (definition != nullptr ? commandHelp(*definition)
                                        : toolHelp(commands()));
    return kExitOk;
  }
  if (invocation.version) {
    std::cout << "zeb " << ZEB_STORAGE_VERSION_STRING << "\n"
              << "picture formats: " << builtFormats() << "\n";
    return kExitOk;
  }
  if (invocation.singleMachine) stateSingleMachine();
  // Any report at all, also one a command did not look for, fails the run.
  const ReportWatch reports;
  const int status = definition->run(invocation);
  reports.check("running " + invocation.command);
  return status;
}

int run(const std::vector<std::string>& arguments) {
  using namespace zeb_tool;
  std::string command;
  const CommandSpec* definition = nullptr;
  int status = kExitOk;
  try {
    const Invocation invocation =
        parseCommandLine(commands(), arguments, command);
    definition = command.empty() ? nullptr : findCommand(commands(), command);
    status = runCommand(invocation, definition);
  } catch (const UsageError& error) {
    std::cerr << "zeb" << (command.empty() ? "" : " " + command) << ": "
              << error.what() << " (see zeb "
              << (command.empty() ? "" : command + " ") << "--help)\n";
    return kExitUsage;
  } catch (const CommandFailed& error) {
    std::cerr << "zeb " << command << ": " << error.what() << "\n";
    return kExitFailed;
  } catch (const LibraryReported& error) {
    std::cerr << "zeb " << command << ": " << error.what() << "\n";
    return kExitReported;
  } catch (const std::exception& error) {
    std::cerr << "zeb " << command << ": " << error.what() << "\n";
    return kExitFailed;
  }
  // Output that did not arrive is a failure, whatever the command did.
  const std::string failure = standardOutputFailure();
  if (!failure.empty()) {
    const bool changed = status == kExitOk && definition != nullptr &&
                         definition->effect == StoreEffect::kChanged;
    std::cerr << "zeb" << (command.empty() ? "" : " " + command)
              << ": cannot write standard output: " << failure
              << (changed ? " (the command's change to the store was made)"
                          : "")
              << "\n";
    return kExitFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  zeb_tool::guardStandardStreams();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return run(arguments);
}
