/*
 * Turns the words after the program name into an Invocation, and writes usage and help text from
 * the same table, the one commands() gives. Parsing goes over the words once: the first that is no
 * option becomes the command, later ones become operands, and options are put by until the command
 * is known. Then options and operand count are checked against that command's entry, unless help
 * was asked for. Bad input ends in a UsageError. parseInt and parsePair turn single words into
 * numbers under the same rule.
 */
#include "cli.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "errors.h"

namespace zeb_tool {

namespace {

// One digit after the minus is enough: "-5" and also "-5x" count as numbers and so become
// operands, which leaves it to parseInt to refuse the second.
bool looksLikeNumber(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
}

// A lone "-" is too short to be an option and is taken as an operand.
bool isOption(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && !looksLikeNumber(word);
}

const OptionSpec* findOption(const CommandSpec& command, const std::string& name) {
  for (const OptionSpec& option : command.options) {
    if (name == option.name) {
      return &option;
    }
  }
  return nullptr;
}

// Text that already fills the width still gets one space, so two columns never run together. With
// width 16, "  --res XxY" has 11 characters and gets 5 spaces.
std::string pad(const std::string& text, std::size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text + " ";
}

constexpr char kGlobalOptions[] =
    "Options of every command:\n"
    "  --store DIR   the store directory (default: ./zeb-store)\n"
    "  --help, -h    show help and exit\n";

}  // namespace

const CommandSpec* findCommand(const std::string& name) {
  for (const CommandSpec& command : commands()) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}

Invocation parseCommandLine(const std::vector<std::string>& arguments,
                            std::string& command) {
  Invocation invocation;
  // Options are collected as given and checked against the command once it
  // is known, since they may come before it.
  std::vector<std::pair<std::string, std::string>> options;
  // Once set, even a second "--" is an ordinary word.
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
    if (word == "--help" || word == "-h") {
      invocation.help = true;
      continue;
    }
    if (word == "--version") {
      invocation.version = true;
      continue;
    }
    std::string name = word;
    std::string value;
    bool hasValue = false;
    // Just the first "=" splits, so "--store=a=b" gives the value "a=b". A word with a single dash
    // is left whole.
    const std::size_t equals = word.find('=');
    if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = word.substr(0, equals);
      value = word.substr(equals + 1);
      hasValue = true;
    }
    if (name == "--store") {
      if (!hasValue) {
        if (i + 1 >= arguments.size()) {
          throw UsageError("--store needs a directory");
        }
        // The next word is taken whatever it looks like, and stepping i keeps the loop from
        // reading it again as a command or operand.
        value = arguments[++i];
      }
      if (value.empty()) {
        throw UsageError("--store needs a directory");
      }
      // A later --store replaces an earlier one.
      invocation.store = value;
      invocation.storeGiven = true;
      continue;
    }
    // A command's option that takes a value takes the next word; which ones
    // do is known from the table, whichever command they belong to.
    bool takesValue = false;
    // An option name must take a value in all commands that have it or in none. If it were a flag
    // in one and took a value in another, the flag would swallow the next word and then be refused
    // for having a value.
    for (const CommandSpec& candidate : commands()) {
      const OptionSpec* option = findOption(candidate, name);
      if (option != nullptr && option->argument != nullptr) {
        takesValue = true;
      }
    }
    if (takesValue && !hasValue) {
      if (i + 1 >= arguments.size()) {
        throw UsageError(name + " needs a value");
      }
      value = arguments[++i];
      hasValue = true;
    }
    options.emplace_back(name, hasValue ? value : std::string());
    if (hasValue) {
      invocation.values[name] = value;
    } else {
      invocation.flags.insert(name);
    }
  }
  if (invocation.command.empty()) {
    // Help and the version make sense without a command; options put by so far are then not
    // checked, as there is no entry to check them against.
    if (!invocation.help && !invocation.version) {
      throw UsageError("no command given");
    }
    return invocation;
  }
  const CommandSpec* definition = findCommand(invocation.command);
  if (definition == nullptr) {
    throw UsageError("unknown command '" + invocation.command + "'");
  }
  // Errors thrown before this point leave the caller's `command` untouched.
  command = invocation.command;
  // Returning before the checks lets "zeb COMMAND --help" work without the operands the command
  // needs.
  if (invocation.help) {
    return invocation;
  }
  for (const auto& [name, value] : options) {
    const OptionSpec* option = findOption(*definition, name);
    if (option == nullptr) {
      throw UsageError("unknown option " + name);
    }
    // A flag gets into `values` when it was written with "=", as in "--sensitive=yes".
    if (option->argument == nullptr && invocation.values.count(name) != 0) {
      throw UsageError(name + " takes no value");
    }
  }
  const int count = static_cast<int>(invocation.operands.size());
  if (count < definition->minOperands) {
    throw UsageError(std::string("missing operand; usage: ") + usageLine(*definition));
  }
  // A negative maximum means no limit, and testing for it first also keeps it from being used as
  // an index. With a maximum of 2 and three operands, index 2 names the first one too many.
  if (definition->maxOperands >= 0 && count > definition->maxOperands) {
    throw UsageError("unexpected operand '" +
                     invocation.operands[static_cast<std::size_t>(definition->maxOperands)] +
                     "'; usage: " + usageLine(*definition));
  }
  return invocation;
}

std::string usageLine(const CommandSpec& command) {
  std::string line = std::string("zeb [--store DIR] ") + command.name;
  // An empty string stands for no operands; the pointer itself must not be null.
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

std::string toolHelp() {
  std::string text =
      "zeb: a host program over the Zeb.Storage library, which keeps raster\n"
      "bitmaps in the files of a store directory.\n"
      "\n"
      "Usage: zeb [--store DIR] COMMAND [ARGUMENTS]\n"
      "       zeb COMMAND --help\n"
      "\n"
      "Each run is one host process: it starts a storage over the store\n"
      "directory, recovers every bitmap file in it from the file names (as a\n"
      "host does after a restart), does one command and ends.\n"
      "\n"
      "Commands:\n";
  std::vector<std::string> lefts;
  std::size_t width = 0;
  for (const CommandSpec& command : commands()) {
    std::string left = std::string("  ") + command.name;
    if (command.operands[0] != '\0') {
      left += std::string(" ") + command.operands;
    }
    // The longest entry plus 2 sets the column, so at least two spaces part it from its summary.
    // All entries must be measured before the first is padded.
    width = std::max(width, left.size() + 2);
    lefts.push_back(left);
  }
  // lefts was filled in table order, so index i names the same command in both.
  for (std::size_t i = 0; i < lefts.size(); ++i) {
    text += pad(lefts[i], width) + commands()[i].summary + "\n";
  }
  text += "\n";
  text += kGlobalOptions;
  text +=
      "  --version     show the version and exit\n"
      "\n"
      "TYPE is a number from 0 to 7 or the extension of its files:\n"
      "  0 ras  1 mll  2 mkro  3 gray  4 rgb  5 c_cmyk  6 mkro  7 ycc\n"
      "(\"mkro\" names both 2 and 6: give the number.)\n"
      "\n"
      "Exit status: 0 done; 1 refused or failed (the reason is on standard\n"
      "error, the store is unchanged); 2 usage error; 3 the library made a\n"
      "fatal report (shown on standard error).\n";
  return text;
}

std::string commandHelp(const CommandSpec& command) {
  std::string text = "Usage: " + usageLine(command) + "\n\n" + command.description;
  if (!command.options.empty()) {
    text += "\nOptions:\n";
    for (const OptionSpec& option : command.options) {
      std::string left = std::string("  ") + option.name;
      if (option.argument != nullptr) {
        left += std::string(" ") + option.argument;
      }
      text += pad(left, 16) + option.help + "\n";
    }
  }
  text += "\n";
  text += kGlobalOptions;
  return text;
}

int parseInt(const std::string& word, const std::string& what) {
  const std::string reason = "bad " + what + " '" + word +
                             "': expected a whole number from -2147483648 to "
                             "2147483647";
  // strtoll skips leading white space, so " 5" has to be refused here by its first character.
  if (word.empty() || (word[0] != '-' && word[0] != '+' && (word[0] < '0' || word[0] > '9'))) {
    throw UsageError(reason);
  }
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  // In turn: no digits at all ("-"), something behind the number ("12x"), too large for long long,
  // and too large or small for int. The last test needs the wider type, as a cast made first would
  // hide the loss.
  if (end == word.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN ||
      value > INT_MAX) {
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
  const std::size_t x = word.find_first_of("xX");
  if (x == std::string::npos) {
    throw UsageError(reason);
  }
  // "640x480" splits into "640" and "480"; "x480" fails on its empty first part and "1x2x3" on its
  // second, "2x3". The error is thrown anew so that it shows the whole word. When the second part
  // fails, `first` has already been written.
  try {
    first = parseInt(word.substr(0, x), what);
    second = parseInt(word.substr(x + 1), what);
  } catch (const UsageError&) {
    throw UsageError(reason);
  }
}

}  // namespace zeb_tool
