// What `new` and `name` share: a bitmap's description as the command line
// gives it, and what `info` and `parse` share: its lines as they print it.
#ifndef HOST_ZEB_TOOL_SRC_COMMANDS_BITMAP_DESCRIPTION_H_
#define HOST_ZEB_TOOL_SRC_COMMANDS_BITMAP_DESCRIPTION_H_

#include <cstdint>

#include "cli/cli.h"
#include "names/name_check.h"

namespace zeb_tool {

extern const OptionSpec kResOption;
extern const OptionSpec kSensitiveOption;

// Operands ID TYPE WIDTHxHEIGHT with --res and --sensitive. For a new
// bitmap the description must also be one whose pixel data can be held.
// Throws UsageError.
NameFields parseDescription(const Invocation& invocation, bool forNewBitmap);

// The bytes of pixel data the description takes.
std::int64_t expectedDataSize(const NameFields& fields);

// The lines that `info` and `parse` share: the description.
void printDescriptionLines(const NameFields& fields);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_COMMANDS_BITMAP_DESCRIPTION_H_
