/*
 * Reads a bitmap's description from the command line into NameFields and prints such fields as
 * aligned lines. parseDescription goes through the id, the type, the size and the options in that
 * order and stops at the first bad one with UsageError. Its limits on size and resolution apply to
 * a new bitmap only, so a mere name can be made from numbers that no stored bitmap could have.
 */
#include "commands/bitmap_description.h"

#include <climits>
#include <iostream>
#include <string>

#include "base/errors.h"
#include "names/bitmap_types.h"
#include "store/bitmap_data.h"

namespace zeb_tool {

const OptionSpec kResOption =
    optPair("--res", "XxY", &OptionValues::resolution, "resolution",
            "horizontal and vertical resolution (default 0x0)");
const OptionSpec kSensitiveOption =
    optFlag("--sensitive", &OptionValues::sensitive, "set the sensitive flag");

// Expects three operands to be there, which the command's operand count has to ensure. The first
// bad word decides the message.
NameFields parseDescription(const Invocation& invocation, DescriptionUse use) {
  NameFields fields;
  fields.bitmapId = parseInt(invocation.operands[0], "bitmap id");
  std::string error;
  const BitmapTypeRow* row = parseBitmapType(invocation.operands[1], error);
  if (row == nullptr) {
    throw UsageError(error);
  }
  fields.type = row->type;
  parsePair(invocation.operands[2], "size", fields.pixelWidth,
            fields.pixelHeight);
  // Without --res the fields keep the values that NameFields starts with.
  if (invocation.options.resolution) {
    fields.resolutionX = invocation.options.resolution->first;
    fields.resolutionY = invocation.options.resolution->second;
  }
  fields.sensitive = invocation.options.sensitive;
  if (use == DescriptionUse::kNewBitmap) {
    // The library takes any numbers; a bitmap that holds pixel data needs
    // a size, and its data must fit the streams' 32-bit sizes.
    if (fields.pixelWidth < 1 || fields.pixelHeight < 1) {
      throw UsageError("bad size '" + invocation.operands[2] +
                       "': width and height must be at least 1");
    }
    // Computed only after both sides are known to be at least 1. The 64-bit result can be compared
    // with INT_MAX, 2147483647: a one-byte bitmap of 50000x50000 needs 2500000000 bytes and is
    // refused.
    const std::int64_t bytes =
        pixelDataSize(fields.type, fields.pixelWidth, fields.pixelHeight);
    if (bytes > INT_MAX) {
      throw UsageError("bad size '" + invocation.operands[2] +
                       "': its pixel data (" + bytesText(bytes) +
                       ") would not fit in 2 GiB");
    }
    // A negative value here can only come from --res, so its word is in `values` under the
    // option's name and at() finds it.
    if (fields.resolutionX < 0 || fields.resolutionY < 0) {
      // The message quotes the word as it was given.
      throw UsageError("bad resolution '" +
                       invocation.values.at(kResOption.name) +
                       "': it cannot be negative");
    }
  }
  return fields;
}

// Checks nothing itself: the result is a real size only for fields whose width and height are.
std::int64_t expectedDataSize(const NameFields& fields) {
  return pixelDataSize(fields.type, fields.pixelWidth, fields.pixelHeight);
}

void printDescriptionLines(const NameFields& fields) {
  // A type without a row in the table gives null; the line then shows the type's description
  // without a type code.
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  std::cout << "bitmap      " << fields.bitmapId << "\n"
            << "type        " << describeType(fields.type);
  if (row != nullptr) {
    std::cout << " (type code " << row->typeCode << ")";
  }
  std::cout << "\n"
            << "size        " << sizeText(fields.pixelWidth, fields.pixelHeight)
            << " pixels\n"
            << "resolution  "
            << sizeText(fields.resolutionX, fields.resolutionY) << "\n"
            << "sensitive   " << (fields.sensitive ? "yes" : "no") << "\n";
}

}  // namespace zeb_tool
