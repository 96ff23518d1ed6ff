// zeb: a host program over the Zeb.Storage library. Each run is one host
// process: it starts a storage over the store directory, recovers the
// store from its file names, does one command and ends.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "errors.h"
#include "kest/tarnix/zeb/zeb_storage_version.h"
#include "reports.h"

namespace {

int run(const std::vector<std::string>& arguments) {
  using namespace zeb_tool;
  std::string command;
  try {
    const Invocation invocation = parseCommandLine(arguments, command);
    const CommandSpec* definition = command.empty() ? nullptr : findCommand(command);
    if (invocation.help) {
      std::cout << (definition != nullptr ? commandHelp(*definition) : toolHelp());
      return kExitOk;
    }
    if (invocation.version) {
      std::cout << "zeb " << ZEB_STORAGE_VERSION_STRING << "\n";
      return kExitOk;
    }
    // Any report at all, also one a command did not look for, fails the run.
    const ReportWatch reports;
    const int status = definition->run(invocation);
    std::cout.flush();
    reports.check("running " + command);
    return status;
  } catch (const UsageError& error) {
    std::cerr << "zeb" << (command.empty() ? "" : " " + command) << ": " << error.what()
              << " (see zeb " << (command.empty() ? "" : command + " ") << "--help)\n";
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
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return run(arguments);
}
