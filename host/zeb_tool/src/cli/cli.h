// The command line: global options, one command, its operands and options.
#ifndef HOST_ZEB_TOOL_SRC_CLI_CLI_H_
#define HOST_ZEB_TOOL_SRC_CLI_CLI_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace zeb_tool {

inline constexpr char kDefaultStore[] = "zeb-store";

struct Invocation {
  std::string store = kDefaultStore;
  bool storeGiven = false;
  std::string command;  // empty: none given
  std::vector<std::string> operands;
  // The command's options as given: "--res" -> "300x300", "--sensitive".
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  // The same, converted and checked by the command's option table; what a
  // command reads.
  OptionValues options;
  bool help = false;
  bool version = false;
  bool quiet = false;  // no sentence on success
  // The user states that only this machine uses the store (see Store).
  bool singleMachine = false;
};

// What a run that succeeds does to the store, so that a failure after it
// (of standard output, say) can say so.
enum class StoreEffect { kUnchanged, kChanged };

// Whether a command works on a store at all, so that its help offers
// --store.
enum class StoreUse { kUsesStore, kNoStore };

struct CommandSpec {
  const char* name;
  const char* operands;  // as the usage line shows them
  int minOperands;
  int maxOperands;  // -1: any number
  std::vector<OptionSpec> options;
  const char* summary;      // one line for the tool's help
  std::string description;  // the command's help, after the usage line
  int (*run)(const Invocation& invocation);
  StoreEffect effect = StoreEffect::kUnchanged;
  StoreUse storeUse = StoreUse::kUsesStore;
};

// The command of `name` in `commands`; nullptr when there is none.
const CommandSpec* findCommand(const std::vector<CommandSpec>& commands,
                               const std::string& name);

// Parses the arguments after the program name. Options may stand before or
// after the command; "--" ends them. A word that looks like a negative
// number ("-5") is an operand, as ids may be negative. Throws UsageError.
// An option that takes a value may be given once; a flag given twice is
// still the flag. Checks the operand count and the options only when no help
// is asked for.
// `command` gets the command's name as soon as it is known, so that an error
// can name it.
// `commands` is every command the tool has; the parser knows no other.
Invocation parseCommandLine(const std::vector<CommandSpec>& commands,
                            const std::vector<std::string>& arguments,
                            std::string& command);

// The tool's help, listing `commands` in their order.
std::string toolHelp(const std::vector<CommandSpec>& commands);
std::string commandHelp(const CommandSpec& command);
std::string usageLine(const CommandSpec& command);

// Operand readers; each throws UsageError naming `what` on a bad word.
int parseInt(const std::string& word, const std::string& what);
// "WIDTHxHEIGHT", both whole numbers.
void parsePair(const std::string& word, const std::string& what, int& first,
               int& second);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_CLI_CLI_H_
