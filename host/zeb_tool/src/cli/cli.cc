/*
 * Turns the words of a command line into an Invocation and builds the help texts from the same
 * command table. Options may stand before the command, so parsing goes in steps: bundled short
 * options are split, the words are sorted into command, operands, flags and values, and only then
 * is the command looked up and its options and operand count checked. The typed option fields are
 * filled last, after those checks. A wrong command line leaves as a UsageError.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/errors.h"
#include "cli/help_sections.h"
#include "names/bitmap_types.h"

namespace zeb_tool {

namespace {

// A dash and a digit make a negative number, which is an operand: "-5" counts as one, "-x" does
// not.
bool looksLikeNumber(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
}

// A lone "-" is too short to be an option and stays an operand. "--" would pass as an option here,
// so sortWords looks for it first.
bool isOption(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && !looksLikeNumber(word);
}

const OptionSpec* findOption(const CommandSpec& command,
                             const std::string& name) {
  for (const OptionSpec& option : command.options) {
    if (name == option.name) {
      return &option;
    }
  }
  return nullptr;
}

// Text that fills the column or runs past it still gets one space, so that it never touches what
// follows.
std::string pad(const std::string& text, std::size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ')
                             : text + " ";
}

constexpr char kStoreOptionHelp[] =
    "  --store DIR     the store directory (default: ./zeb-store)\n"
    "  --single-machine  only this machine uses the store: change it also "
    "on a\n"
    "                  file system whose locks do not reach other machines\n";
constexpr char kQuietAndHelpHelp[] =
    "  -q, --quiet     no sentence on success (data and errors still show)\n"
    "  -h, --help      show help and exit\n";

// The options of every command, as a help text lists them; --store only
// where it counts.
std::string globalOptionsHelp(bool withStore) {
  return std::string("Options of every command:\n") +
         (withStore ? kStoreOptionHelp : "") + kQuietAndHelpHelp;
}

// A word that stands for an option, "--res=1x2" split at its "=".
struct OptionWord {
  std::string name;
  std::string value;
  // Tells an empty value, as in "--res=", from no value at all; only the latter makes sortWords
  // take the next word.
  bool hasValue = false;
};

// Splits long options only, and at the first "=": "--a=b=c" gives the name "--a" and the value
// "b=c", while "-a=b" stays whole as a name.
OptionWord splitOption(const std::string& word) {
  OptionWord option{word, std::string(), false};
  const std::size_t equals = word.find('=');
  if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
    option.name = word.substr(0, equals);
    option.value = word.substr(equals + 1);
    option.hasValue = true;
  }
  return option;
}

// Whether `name` takes a value in any command: options may come before the
// command, so the table of every command decides.
bool takesValue(const std::vector<CommandSpec>& commands,
                const std::string& name) {
  if (name == "--store") {
    return true;
  }
  // The first command that gives the option an argument settles it for all. An option name must
  // therefore take a value in every command that has it or in none; otherwise the flag of one
  // command would swallow the word behind it.
  for (const CommandSpec& candidate : commands) {
    const OptionSpec* option = findOption(candidate, name);
    if (option != nullptr && option->argument != nullptr) {
      return true;
    }
  }
  return false;
}

// The words of a command line, sorted out before the command is known.
struct Words {
  Invocation invocation;
  std::vector<std::string> givenOptions;  // in order, as named
  // An option of a command that came last without its value: refused once
  // the command is known, so that the message can name it.
  std::string valueMissing;
};

// The one-letter options every command has, which may stand together as
// in "-qV".
constexpr char kShortOptions[] = "hqV";

// "-qV" as "-q" and "-V"; any other word as it is.
std::vector<std::string> expandShortOptions(
    const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (const std::string& word : arguments) {
    // Words behind "--" are operands, so one that looks like "-qV" must stay in one piece.
    optionsEnded = optionsEnded || word == "--";
    // Every letter has to be one of the short options: "-qV" is split, "-qx" is kept whole and
    // later looked up under that name.
    const bool bundle =
        !optionsEnded && word.size() > 2 && word[0] == '-' && word[1] != '-' &&
        word.find_first_not_of(kShortOptions, 1) == std::string::npos;
    if (!bundle) {
      words.push_back(word);
      continue;
    }
    for (std::size_t i = 1; i < word.size(); ++i) {
      words.push_back(std::string("-") + word[i]);
    }
  }
  return words;
}

// Whether any command, or the tool itself, has the option `name`.
bool knownOption(const std::vector<CommandSpec>& commands,
                 const std::string& name) {
  for (const CommandSpec& command : commands) {
    if (findOption(command, name) != nullptr) {
      return true;
    }
  }
  return false;
}

// Handles the options that every command has; false for any other.
bool takeGlobalOption(const OptionWord& option, Invocation& invocation) {
  // A value attached to an option that takes none, as in "--quiet=yes", is not accepted here. The
  // word goes on as an option of the command, where the check against the command's table refuses
  // it unless that table has the name.
  if (option.hasValue && option.name != "--store") {
    return false;
  }
  if (option.name == "--help" || option.name == "-h") {
    invocation.help = true;
  } else if (option.name == "--version" || option.name == "-V") {
    invocation.version = true;
  } else if (option.name == "--quiet" || option.name == "-q") {
    invocation.quiet = true;
  } else if (option.name == "--single-machine") {
    invocation.singleMachine = true;
  } else if (option.name == "--store") {
    // Catches "--store=" and an empty next word; a next word that is missing altogether is refused
    // in sortWords.
    if (option.value.empty()) {
      throw UsageError("--store needs a directory");
    }
    if (invocation.storeGiven) {
      throw UsageError("--store is given twice; give it once");
    }
    invocation.store = option.value;
    invocation.storeGiven = true;
  } else {
    return false;
  }
  return true;
}

// Goes through the words once, from left to right, while the command is still unknown. The first
// word that is no option becomes the command and later ones its operands, so "--store d ls 3"
// gives the store "d", the command "ls" and the operand "3".
Words sortWords(const std::vector<CommandSpec>& commands,
                const std::vector<std::string>& arguments) {
  Words words;
  Invocation& invocation = words.invocation;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !isOption(word)) {
      if (invocation.command.empty()) {
        invocation.command = word;
      } else {
        invocation.operands.push_back(word);
      }
      continue;
    }
    OptionWord option = splitOption(word);
    if (!option.hasValue && takesValue(commands, option.name)) {
      if (i + 1 >= arguments.size()) {
        if (option.name == "--store") {
          throw UsageError("--store needs a directory");
        }
        words.valueMissing = option.name;
        break;
      }
      // The next word is the value whatever it looks like, even "--" or one with a leading dash:
      // "--store -q" names a directory "-q".
      option.value = arguments[++i];
      option.hasValue = true;
    }
    // A global option is finished here and does not enter givenOptions, so the later checks
    // against one command's table do not trip over it.
    if (takeGlobalOption(option, invocation)) {
      continue;
    }
    words.givenOptions.push_back(option.name);
    if (!option.hasValue) {
      invocation.flags.insert(option.name);
    } else if (!invocation.values.emplace(option.name, option.value).second) {
      throw UsageError(option.name + " is given twice; give it once");
    }
  }
  return words;
}

// Every option given must be one of the command's, with a value where it
// takes one.
void checkOptions(const CommandSpec& definition, const Words& words) {
  for (const std::string& name : words.givenOptions) {
    const OptionSpec* option = findOption(definition, name);
    if (option == nullptr) {
      throw UsageError("unknown option " + name);
    }
    // A flag written as "--name=x" lands in `values`, which is how its unwanted value shows. The
    // reverse needs no test: for an option that takes a value, sortWords either took the next word
    // or set valueMissing.
    if (option->argument == nullptr &&
        words.invocation.values.count(name) != 0) {
      throw UsageError(name + " takes no value");
    }
  }
}

// Each option given, in the order of the command's table, into its field.
void fillOptions(const CommandSpec& definition, Invocation& invocation) {
  // Walks the table and not the command line, so the order in which the user typed the options
  // does not matter.
  for (const OptionSpec& option : definition.options) {
    const auto value = invocation.values.find(option.name);
    if (value != invocation.values.end()) {
      fillOption(option, &value->second, invocation.options);
    } else if (invocation.flags.count(option.name) != 0) {
      // The null pointer stands for an option that came without a value.
      fillOption(option, nullptr, invocation.options);
    }
  }
}

void checkOperandCount(const CommandSpec& definition,
                       const Invocation& invocation) {
  const int count = static_cast<int>(invocation.operands.size());
  if (count < definition.minOperands) {
    throw UsageError(std::string("missing operand; usage: ") +
                     usageLine(definition));
  }
  // A negative maxOperands sets no upper limit. The message names the first operand too many: with
  // a maximum of 1 and three operands, that is operands[1].
  if (definition.maxOperands >= 0 && count > definition.maxOperands) {
    throw UsageError(
        "unexpected operand '" +
        invocation.operands[static_cast<std::size_t>(definition.maxOperands)] +
        "'; usage: " + usageLine(definition));
  }
}

}  // namespace

// The pointer leads into `commands` and is good only while that vector lives unchanged.
const CommandSpec* findCommand(const std::vector<CommandSpec>& commands,
                               const std::string& name) {
  for (const CommandSpec& command : commands) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}

// Returns in three ways: without a command, if help or the version was asked for; with a command
// and help, before operands and values are checked; otherwise with everything checked and the
// typed options filled. `command` is set as soon as the name is found in the table, so a caller
// that catches a later UsageError can still tell which command it concerns.
Invocation parseCommandLine(const std::vector<CommandSpec>& commands,
                            const std::vector<std::string>& arguments,
                            std::string& command) {
  const Words words = sortWords(commands, expandShortOptions(arguments));
  const Invocation& invocation = words.invocation;
  if (invocation.command.empty()) {
    // Comes before the test for a missing command, so that a lone option without its value is
    // reported as just that.
    if (!words.valueMissing.empty()) {
      throw UsageError(words.valueMissing + " needs a value");
    }
    // An unknown option is refused even beside --help, as ls does.
    for (const std::string& name : words.givenOptions) {
      // Without a command there is no single table to check against, so it is enough that some
      // command has the option.
      if (!knownOption(commands, name)) {
        throw UsageError("unknown option " + name);
      }
    }
    if (!invocation.help && !invocation.version) {
      throw UsageError("no command given");
    }
    return invocation;
  }
  const CommandSpec* definition = findCommand(commands, invocation.command);
  if (definition == nullptr) {
    throw UsageError("unknown command '" + invocation.command + "'");
  }
  command = invocation.command;
  if (!words.valueMissing.empty()) {
    throw UsageError(words.valueMissing + " needs a value");
  }
  // Help is shown even when operands are missing or values are bad, but the options given must
  // still belong to this command.
  if (invocation.help) {
    for (const std::string& name : words.givenOptions) {
      if (findOption(*definition, name) == nullptr) {
        throw UsageError("unknown option " + name);
      }
    }
    return invocation;
  }
  checkOptions(*definition, words);
  checkOperandCount(*definition, invocation);
  Invocation converted = invocation;
  fillOptions(*definition, converted);
  return converted;
}

// A store command `c` with the operands `A` and an option `--o` that takes `V` gives "zeb [--store
// DIR] c A [--o V]".
std::string usageLine(const CommandSpec& command) {
  std::string line = std::string(command.storeUse == StoreUse::kUsesStore
                                     ? "zeb [--store DIR] "
                                     : "zeb ") +
                     command.name;
  // An empty text, not a null pointer, says that a command has no operands; the first character is
  // read without a null test.
  if (command.operands[0] != '\0') {
    line += std::string(" ") + command.operands;
  }
  for (const OptionSpec& option : command.options) {
    line += std::string(" [") + option.name;
    if (option.argument != nullptr) {
      line += std::string(" ") + option.argument;
    }
    line += "]";
  }
  return line;
}

std::string toolHelp(const std::vector<CommandSpec>& commands) {
  std::string text =
      "zeb: a host program over the Zeb.Storage library, which keeps raster\n"
      "bitmaps in the files of a store directory.\n"
      "\n"
      "Usage: zeb [--store DIR] COMMAND [ARGUMENTS]\n"
      "   or: zeb help [COMMAND]\n"
      "\n"
      "Each run is one host process: it starts a storage over the store\n"
      "directory, recovers the bitmap files in it from their names (as a host\n"
      "does after a restart), does one command and ends. A command that names\n"
      "bitmaps by id recovers just those; new, ls, check and demo recover\n"
      "every one.\n"
      "\n"
      "Commands:\n";
  std::vector<std::string> lefts;
  // The column can be placed only when the longest left part is known, hence two passes. With a
  // longest part of 20 characters the width is 22, and a part of 12 gets 10 spaces. `lefts` and
  // `commands` share their index.
  std::size_t width = 0;
  for (const CommandSpec& command : commands) {
    std::string left = std::string("  ") + command.name;
    if (command.operands[0] != '\0') {
      left += std::string(" ") + command.operands;
    }
    width = std::max(width, left.size() + 2);
    lefts.push_back(left);
  }
  for (std::size_t i = 0; i < lefts.size(); ++i) {
    text += pad(lefts[i], width) + commands[i].summary + "\n";
  }
  text += "\n";
  text += globalOptionsHelp(true);
  text += "  -V, --version   show the version and exit\n";
  text += "\n" + typeHelpText();
  text +=
      "\n"
      "Exit status:\n"
      "  0  done.\n"
      "  1  refused or failed (standard output that failed too); the reason "
      "is\n"
      "     on standard error. The store is as it was unless standard error\n"
      "     names what changed (a write cut short, bitmaps that rm removed\n"
      "     before it failed).\n"
      "  2  usage error; nothing was done.\n"
      "  3  the library made a fatal report (shown on standard error); what\n"
      "     changed in the store, if anything did, is named there too.\n"
      "\n";
  text += kHelpSections;
  return text;
}

std::string commandHelp(const CommandSpec& command) {
  std::string text =
      "Usage: " + usageLine(command) + "\n\n" + command.description;
  if (!command.options.empty()) {
    text += "\nOptions:\n";
    for (const OptionSpec& option : command.options) {
      std::string left = std::string("  ") + option.name;
      if (option.argument != nullptr) {
        left += std::string(" ") + option.argument;
      }
      // The column is fixed at 16 here; a longer left part pushes its own help text to the right
      // and leaves the other rows alone.
      text += pad(left, 16) + option.help + "\n";
    }
  }
  text += "\n";
  text += globalOptionsHelp(command.storeUse == StoreUse::kUsesStore);
  return text;
}

int parseInt(const std::string& word, const std::string& what) {
  const std::string reason = "bad " + what + " '" + word +
                             "': expected a whole number from -2147483648 to "
                             "2147483647";
  // strtoll skips leading blanks, so the first character is tested beforehand: " 5" is refused,
  // "+5" and "-5" go on.
  if (word.empty() ||
      (word[0] != '-' && word[0] != '+' && (word[0] < '0' || word[0] > '9'))) {
    throw UsageError(reason);
  }
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left from
  // earlier would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  // Each test catches a case of its own: a lone "-" has no digits, "12a" leaves text behind,
  // ERANGE means too large even for long long, and 3000000000 fits a long long of 64 bits but not
  // an int of 32.
  if (end == word.c_str() || *end != '\0' || errno == ERANGE ||
      value < INT_MIN || value > INT_MAX) {
    throw UsageError(reason);
  }
  return static_cast<int>(value);
}

void parsePair(const std::string& word, const std::string& what, int& first,
               int& second) {
  const std::string reason =
      "bad " + what + " '" + word +
      "': expected two whole numbers as in 640x480, each from -2147483648 to "
      "2147483647";
  // "640x480" splits into "640" and "480". A second x, as in "1x2x3", stays in the right part,
  // "2x3", which parseInt then refuses.
  const std::size_t x = word.find_first_of("xX");
  if (x == std::string::npos) {
    throw UsageError(reason);
  }
  try {
    first = parseInt(word.substr(0, x), what);
    second = parseInt(word.substr(x + 1), what);
  } catch (const UsageError&) {
    // The error caught speaks of one half only; this one shows the whole word and the form
    // expected. When the second half is the bad one, `first` has already been changed.
    throw UsageError(reason);
  }
}

}  // namespace zeb_tool
