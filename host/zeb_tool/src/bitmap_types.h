// What the tool knows about the eight bitmap types: the words a user gives
// for them, how they are named in files, and how many bytes a pixel takes.
//
// The library stores bytes and knows no pixel format; the pixel layout here
// is this tool's convention (and the one its demo, import and export use):
// pixels row by row from the top, each row left to right, each pixel
// `bytesPerPixel` bytes, no padding. A bitmap of W x H pixels holds exactly
// W * H * bytesPerPixel bytes.
#ifndef HOST_ZEB_TOOL_SRC_BITMAP_TYPES_H_
#define HOST_ZEB_TOOL_SRC_BITMAP_TYPES_H_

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

inline constexpr int kBitmapTypeCount = 8;

// The row of a type from 0 to 7; nullptr for any other value.
const BitmapTypeRow* bitmapTypeRow(int type);

// The row whose type code is `typeCode`; nullptr for a code not in the table.
const BitmapTypeRow* bitmapTypeRowOfCode(int typeCode);

// Reads a TYPE argument: a number from 0 to 7 or an extension. Returns the
// row, or nullptr with a one-line reason in `error` ("mkro" names two types
// and is refused with a hint to give the number).
const BitmapTypeRow* parseBitmapType(const std::string& word, std::string& error);

// "3 gray"; "42" for a value outside the table.
std::string describeType(kest::iface::zebi::BitmapType type);

// Bytes of pixel data of a bitmap of `type` and this size; -1 for a type
// outside the table or a negative size; INT64_MAX when it overflows (never
// an exact result for 32-bit sizes).
std::int64_t pixelDataSize(kest::iface::zebi::BitmapType type, std::int64_t width,
                           std::int64_t height);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_BITMAP_TYPES_H_
