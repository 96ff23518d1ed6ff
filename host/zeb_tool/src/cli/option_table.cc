/*
 * Builds the rows of a command's option table and later turns an option's word into a typed value.
 * Each builder takes the common part from optionOf and adds the one member pointer that suits the
 * option's type. fillOption then picks that pointer by the type alone, so type and pointer must
 * agree in every row. A bad word ends in UsageError, and the field of an option that is not given
 * keeps its initial value.
 */
#include "cli/option_table.h"

#include <utility>

#include "base/errors.h"
#include "cli/cli.h"

namespace zeb_tool {

namespace {

// "table, tsv or json".
std::string choiceList(const std::vector<std::string>& choices) {
  std::string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i != 0) {
      // The last separator is " or ", the others are commas: three choices give "table", then ",
      // tsv", then " or json". A single choice gets no separator, and an empty list gives an empty
      // text.
      text += i + 1 == choices.size() ? " or " : ", ";
    }
    text += choices[i];
  }
  return text;
}

// A row with a reader of its own skips the range check altogether, so least and most mean nothing
// there and that reader must check its own limits.
int readInteger(const OptionSpec& option, const std::string& word) {
  if (option.readInteger != nullptr) {
    return option.readInteger(word);
  }
  const int number = parseInt(word, option.what);
  // Both ends are allowed. The defaults of a row, INT_MIN and INT_MAX, let every int through.
  if (number < option.least || number > option.most) {
    throw UsageError(std::string(option.what) + " " + word + ": give " +
                     std::to_string(option.least) + " to " +
                     std::to_string(option.most));
  }
  return number;
}

// Leaves every member pointer null; the caller must set the one that fillOption follows for
// `type`.
OptionSpec optionOf(const char* name, const char* argument, const char* help,
                    OptionType type) {
  OptionSpec option;
  option.name = name;
  option.argument = argument;
  option.help = help;
  option.type = type;
  return option;
}

}  // namespace

OptionSpec optFlag(const char* name, bool OptionValues::*field,
                   const char* help) {
  OptionSpec option = optionOf(name, nullptr, help, OptionType::kFlag);
  option.flag = field;
  return option;
}

OptionSpec optText(const char* name, const char* argument,
                   std::optional<std::string> OptionValues::*field,
                   const char* help) {
  OptionSpec option = optionOf(name, argument, help, OptionType::kText);
  option.text = field;
  return option;
}

OptionSpec optInteger(const char* name, const char* argument,
                      std::optional<int> OptionValues::*field, const char* what,
                      int least, int most, const char* help) {
  OptionSpec option = optionOf(name, argument, help, OptionType::kInteger);
  option.integer = field;
  option.what = what;
  option.least = least;
  option.most = most;
  return option;
}

// The fourth argument, a function instead of a text, selects this overload. `what` stays null
// here, which holds only because readInteger returns through the row's own reader before it builds
// a message from `what`.
OptionSpec optInteger(const char* name, const char* argument,
                      std::optional<int> OptionValues::*field,
                      int (*read)(const std::string& word), const char* help) {
  OptionSpec option = optionOf(name, argument, help, OptionType::kInteger);
  option.integer = field;
  option.readInteger = read;
  return option;
}

OptionSpec optPair(const char* name, const char* argument,
                   std::optional<IntPair> OptionValues::*field,
                   const char* what, const char* help) {
  OptionSpec option = optionOf(name, argument, help, OptionType::kPair);
  option.pair = field;
  option.what = what;
  return option;
}

// Fills the same kind of field as optText; only the type makes fillOption compare the word with
// the choices first.
OptionSpec optChoice(const char* name, const char* argument,
                     std::optional<std::string> OptionValues::*field,
                     const char* what, std::vector<std::string> choices,
                     const char* help) {
  OptionSpec option = optionOf(name, argument, help, OptionType::kChoice);
  option.text = field;
  option.what = what;
  option.choices = std::move(choices);
  return option;
}

void fillOption(const OptionSpec& option, const std::string* word,
                OptionValues& values) {
  // A flag is dealt with before `word` is touched, because it may come with a null pointer. For
  // the other types `word` must not be null.
  if (option.type == OptionType::kFlag) {
    values.*option.flag = true;
    return;
  }
  switch (option.type) {
    case OptionType::kText:
      values.*option.text = *word;
      break;
    case OptionType::kInteger:
      values.*option.integer = readInteger(option, *word);
      break;
    case OptionType::kPair: {
      // Parsed into a local first, so that a throw from parsePair leaves the field of `values` as
      // it was.
      IntPair pair;
      parsePair(*word, option.what, pair.first, pair.second);
      values.*option.pair = pair;
      break;
    }
    case OptionType::kChoice:
      // The match is exact, upper and lower case included. A hit returns from the function, so the
      // throw after the loop is reached only when no choice fits.
      for (const std::string& choice : option.choices) {
        if (*word == choice) {
          values.*option.text = *word;
          return;
        }
      }
      throw UsageError("bad " + std::string(option.what) + " '" + *word +
                       "': give " + choiceList(option.choices));
    // Flags returned above; the case is here so that the switch names each OptionType.
    case OptionType::kFlag:
      break;
  }
}

}  // namespace zeb_tool
