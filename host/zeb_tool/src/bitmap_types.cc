/*
 * Looks up a bitmap type in one constant table, by number, by type code or by a user's word, and
 * works out pixel data sizes from the row found. A row's position is its type number, so the rows
 * must stay in type order. The pointers handed out refer to static storage and stay valid for the
 * whole run.
 */
#include "bitmap_types.h"

#include <cstdint>

namespace zeb_tool {

namespace zebi = kest::iface::zebi;

namespace {

// Indexed by BitmapType; the same table as the file names use.
constexpr BitmapTypeRow kRows[kBitmapTypeCount] = {
    {zebi::kBitmapTypeRas, 1, "ras", 1, ""},
    {zebi::kBitmapTypeMll, 3, "mll", 1, ""},
    {zebi::kBitmapTypeMkro, 4, "mkro", 1, ""},
    {zebi::kBitmapTypeGray, 5, "gray", 1, "gray level, 0 black to 255 white"},
    {zebi::kBitmapTypeRgb, 6, "rgb", 3, "red, green, blue"},
    {zebi::kBitmapTypeCmyk, 7, "c_cmyk", 4, "cyan, magenta, yellow, black"},
    {zebi::kBitmapTypeMkroAlt, 8, "mkro", 1, ""},
    {zebi::kBitmapTypeYcc, 9, "ycc", 3, "Y, Cb, Cr"},
};

}  // namespace

const BitmapTypeRow* bitmapTypeRow(int type) {
  return type >= 0 && type < kBitmapTypeCount ? &kRows[type] : nullptr;
}

const BitmapTypeRow* bitmapTypeRowOfCode(int typeCode) {
  for (const BitmapTypeRow& row : kRows) {
    // Codes start at 1 and skip 2, so they cannot serve as an index: code 5 is gray, which is type
    // 3.
    if (row.typeCode == typeCode) {
      return &row;
    }
  }
  return nullptr;
}

const BitmapTypeRow* parseBitmapType(const std::string& word, std::string& error) {
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '7') {
    return &kRows[word[0] - '0'];
  }
  // Tested before the loop, which would otherwise settle on the first mkro row, type 2.
  if (word == "mkro") {
    error = "type 'mkro' is ambiguous: it is the extension of types 2 and 6; "
            "give the number, 2 or 6";
    return nullptr;
  }
  for (const BitmapTypeRow& row : kRows) {
    if (word == row.extension) {
      return &row;
    }
  }
  error = "unknown type '" + word +
          "': give a number from 0 to 7 or one of ras, mll, gray, rgb, "
          "c_cmyk, ycc";
  return nullptr;
}

std::string describeType(zebi::BitmapType type) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(type));
  const std::string number = std::to_string(static_cast<int>(type));
  return row != nullptr ? number + " " + row->extension : number;
}

std::int64_t pixelDataSize(zebi::BitmapType type, std::int64_t width,
                           std::int64_t height) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(type));
  if (row == nullptr || width < 0 || height < 0) {
    return -1;
  }
  // 3 or 4 bytes a pixel over two 32-bit sizes can overflow 64 bits; the
  // bound is this type's own, so that a size that fits is given exactly.
  if (width != 0 && height > (INT64_MAX / row->bytesPerPixel) / width) {
    // Dividing the limit keeps the test itself from overflowing, and a zero width is kept out of
    // it to avoid a division by zero.
    return INT64_MAX;
  }
  return width * height * row->bytesPerPixel;
}

}  // namespace zeb_tool
