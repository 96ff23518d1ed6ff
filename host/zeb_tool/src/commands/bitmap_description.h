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

// What a description is read for: a new bitmap's must also be one whose
// pixel data can be held; a name is given for any.
enum class DescriptionUse { kName, kNewBitmap };

// Operands ID TYPE WIDTHxHEIGHT with --res and --sensitive. Throws
// UsageError.
NameFields parseDescription(const Invocation& invocation, DescriptionUse use);

// The bytes of pixel data the description takes.
std::int64_t expectedDataSize(const NameFields& fields);

// The lines that `info` and `parse` share: the description.
void printDescriptionLines(const NameFields& fields);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_COMMANDS_BITMAP_DESCRIPTION_H_
