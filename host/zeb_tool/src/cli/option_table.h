// A command's options, each bound once to a typed field of OptionValues:
// the table names the option, its argument, its type and the field it
// fills, and the parser converts and checks the option's word there, so
// that a command reads typed values only.
#ifndef HOST_ZEB_TOOL_SRC_CLI_OPTION_TABLE_H_
#define HOST_ZEB_TOOL_SRC_CLI_OPTION_TABLE_H_

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace zeb_tool {

struct IntPair {
  int first = 0;
  int second = 0;
};

// Every command option the tool has, as its command reads it.
struct OptionValues {
  std::optional<IntPair> resolution;  // --res
  bool sensitive = false;             // --sensitive
  std::optional<int> page;            // --page
  std::optional<std::string> format;  // --format, one of its choices
  bool noHeader = false;              // --no-header
  std::optional<std::string> out;     // --out
  std::optional<int> size;            // --size
  bool showSensitive = false;         // --show-sensitive
  std::optional<int> limit;           // --limit
  std::optional<int> from;            // --from
};

enum class OptionType { kFlag, kText, kInteger, kPair, kChoice };

struct OptionSpec {
  const char* name = nullptr;      // "--res"
  const char* argument = nullptr;  // "XxY"; nullptr for a flag
  const char* help = nullptr;
  OptionType type = OptionType::kFlag;
  bool OptionValues::*flag = nullptr;
  std::optional<std::string> OptionValues::*text = nullptr;
  std::optional<int> OptionValues::*integer = nullptr;
  std::optional<IntPair> OptionValues::*pair = nullptr;
  const char* what = nullptr;  // the value's name in messages: "size"
  int least = INT_MIN;
  int most = INT_MAX;
  // An integer's own reader, for messages of its own; nullptr: parseInt and
  // the range [least, most].
  int (*readInteger)(const std::string& word) = nullptr;
  std::vector<std::string> choices;  // kChoice: the words it takes
};

OptionSpec optFlag(const char* name, bool OptionValues::*field,
                   const char* help);
OptionSpec optText(const char* name, const char* argument,
                   std::optional<std::string> OptionValues::*field,
                   const char* help);
// A whole number from `least` to `most`; `what` names it in messages.
OptionSpec optInteger(const char* name, const char* argument,
                      std::optional<int> OptionValues::*field, const char* what,
                      int least, int most, const char* help);
// A whole number read by `read`, which throws UsageError with its own
// message.
OptionSpec optInteger(const char* name, const char* argument,
                      std::optional<int> OptionValues::*field,
                      int (*read)(const std::string& word), const char* help);
// "XxY", both whole numbers.
OptionSpec optPair(const char* name, const char* argument,
                   std::optional<IntPair> OptionValues::*field,
                   const char* what, const char* help);
// One word of `choices`.
OptionSpec optChoice(const char* name, const char* argument,
                     std::optional<std::string> OptionValues::*field,
                     const char* what, std::vector<std::string> choices,
                     const char* help);

// Converts and checks `word`, given for `option`, into its field of
// `values`; a flag takes no word. Throws UsageError.
void fillOption(const OptionSpec& option, const std::string* word,
                OptionValues& values);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_CLI_OPTION_TABLE_H_
