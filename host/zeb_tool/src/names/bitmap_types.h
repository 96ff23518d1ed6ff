// What the tool knows about the bitmap types: the words a user gives for
// them, how they are named in files, and how many bytes a pixel takes. The
// table in bitmap_types.cc is the tool's only one: every help and error text
// that lists the types is made from it here.
//
// The library stores bytes and knows no pixel format; the pixel layout here
// is this tool's convention (and the one its demo, import and export use):
// pixels row by row from the top, each row left to right, each pixel
// `bytesPerPixel` bytes, no padding. A bitmap of W x H pixels holds exactly
// W * H * bytesPerPixel bytes.
#ifndef HOST_ZEB_TOOL_SRC_NAMES_BITMAP_TYPES_H_
#define HOST_ZEB_TOOL_SRC_NAMES_BITMAP_TYPES_H_

#include <cstdint>
#include <string>

#include "kest/iface/zebi/bitmap_info.h"

namespace zeb_tool {

struct BitmapTypeRow {
  kest::iface::zebi::BitmapType type;
  int typeCode;           // the first number of the file name
  const char* extension;  // the text behind the "." of the file name
  int bytesPerPixel;
  const char* channels;  // what a pixel's bytes mean; empty when opaque
};

// The number of rows; the rows are the types 0 to bitmapTypeCount() - 1.
int bitmapTypeCount();

// The row of a type in the table; nullptr for any other value.
const BitmapTypeRow* bitmapTypeRow(int type);

// The row whose type code is `typeCode`; nullptr for a code not in the table.
const BitmapTypeRow* bitmapTypeRowOfCode(int typeCode);

// Reads a TYPE argument: a type's number or an extension. Returns the row,
// or nullptr with a one-line reason in `error` (an extension that names two
// types is refused with a hint to give the number).
const BitmapTypeRow* parseBitmapType(const std::string& word,
                                     std::string& error);

// "3 gray"; "42" for a value outside the table.
std::string describeType(kest::iface::zebi::BitmapType type);

// Bytes of pixel data of a bitmap of `type` and this size; -1 for a type
// outside the table or a negative size; INT64_MAX when it overflows (never
// an exact result for 32-bit sizes).
std::int64_t pixelDataSize(kest::iface::zebi::BitmapType type,
                           std::int64_t width, std::int64_t height);

// Texts made from the table, for the help and the error messages.
// "0 to 7": the range of the types' numbers.
std::string typeRangeText();
// "  0 ras  1 mll  ...  7 ycc": every type, as help lists them.
std::string typeListText();
// What the help says of TYPE, several lines, each ending in "\n": the range,
// the list, and a line on each extension that names more than one type.
std::string typeHelpText();
// "1 and 3 to 9": the type codes of the table, as ranges.
std::string typeCodesText();
// One line per pixel size, "  1 byte a pixel: ras, mll, mkro (2 and 6), gray".
std::string bytesPerPixelText();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_NAMES_BITMAP_TYPES_H_
