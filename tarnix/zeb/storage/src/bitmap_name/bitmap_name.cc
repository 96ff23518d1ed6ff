#include "bitmap_name/bitmap_name.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kest {
namespace tarnix {
namespace zeb {

using iface::zebi::BitmapType;

namespace {

// Indexed by BitmapType. 2 and 6 share "mkro"; only the code tells them apart.
constexpr BitmapNameType kTypeTable[] = {
    {iface::zebi::kBitmapTypeRas, 1, "ras"},
    {iface::zebi::kBitmapTypeMll, 3, "mll"},
    {iface::zebi::kBitmapTypeMkro, 4, "mkro"},
    {iface::zebi::kBitmapTypeGray, 5, "gray"},
    {iface::zebi::kBitmapTypeRgb, 6, "rgb"},
    {iface::zebi::kBitmapTypeCmyk, 7, "c_cmyk"},
    {iface::zebi::kBitmapTypeMkroAlt, 8, "mkro"},
    {iface::zebi::kBitmapTypeYcc, 9, "ycc"},
};
constexpr std::uint32_t kTypeCount = sizeof kTypeTable / sizeof kTypeTable[0];
static_assert(kTypeCount == kBitmapNameTypeCount,
              "kBitmapNameTypeCount must count the rows of the type table");

// Large enough for any name of a table type (at most 74 characters).
constexpr std::size_t kNameBufferSize = 256;

// At most this many extension characters are read, as "%8s" does.
constexpr std::size_t kExtensionMaxLength = 8;

// White space as the C locale's isspace sees it, independent of the
// process's locale.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// One "%d": skips white space, reads an optional sign and at least one
// decimal digit. Returns false on no digits or on a value outside int32.
bool scanInt(const char*& cursor, int& value) {
  const char* p = cursor;
  while (isSpace(*p)) {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') {
    return false;
  }
  // Accumulated as a magnitude, so INT32_MIN fits.
  const std::uint64_t limit =
      negative ? std::uint64_t{2147483648u} : std::uint64_t{2147483647u};
  std::uint64_t magnitude = 0;
  while (*p >= '0' && *p <= '9') {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
    if (magnitude > limit) {
      return false;
    }
    ++p;
  }
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<int>(magnitude);
  cursor = p;
  return true;
}

bool scanLiteral(const char*& cursor, char expected) {
  if (*cursor != expected) {
    return false;
  }
  ++cursor;
  return true;
}

}  // namespace

const BitmapNameType* bitmapNameTypeOf(BitmapType type) {
  // Compared unsigned, so negative types fall outside as well.
  const std::uint32_t index = static_cast<std::uint32_t>(type);
  return index < kTypeCount ? &kTypeTable[index] : nullptr;
}

const BitmapNameType* bitmapNameTypeOfCode(int typeCode) {
  for (const BitmapNameType& row : kTypeTable) {
    if (row.typeCode == typeCode) {
      return &row;
    }
  }
  return nullptr;
}

std::string formatBitmapName(const BitmapNameFields& fields,
                             const char* extension) {
  // Seven ints and an extension of the table fit many times over, and "%d"
  // and "%s" of plain characters cannot fail, so the text is never cut.
  char buffer[kNameBufferSize];
  std::snprintf(buffer, sizeof buffer, "zeb_%d_%d_%d_%d_%d_%d_%d.%s",
                fields.typeCode, fields.pixelWidth, fields.pixelHeight,
                fields.bitmapId, fields.resolutionX, fields.resolutionY,
                fields.flags, extension);
  return std::string(buffer);
}

const BitmapNameType* parseBitmapName(const char* name,
                                      BitmapNameFields& fields) {
  const char* cursor = name;
  if (std::strncmp(cursor, "zeb_", 4) != 0) {
    return nullptr;
  }
  cursor += 4;
  BitmapNameFields read;
  int* const numbers[] = {&read.typeCode, &read.pixelWidth,  &read.pixelHeight,
                          &read.bitmapId, &read.resolutionX, &read.resolutionY,
                          &read.flags};
  for (std::size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
    if (i > 0 && !scanLiteral(cursor, '_')) {
      return nullptr;
    }
    if (!scanInt(cursor, *numbers[i])) {
      return nullptr;
    }
  }
  if (!scanLiteral(cursor, '.')) {
    return nullptr;
  }
  while (isSpace(*cursor)) {
    ++cursor;
  }
  char extension[kExtensionMaxLength + 1];
  std::size_t length = 0;
  while (length < kExtensionMaxLength && cursor[length] != '\0' &&
         !isSpace(cursor[length])) {
    extension[length] = cursor[length];
    ++length;
  }
  extension[length] = '\0';
  if (length == 0) {
    return nullptr;
  }
  if ((read.flags & ~kBitmapNameSensitiveFlag) != 0) {
    return nullptr;
  }
  const BitmapNameType* row = bitmapNameTypeOfCode(read.typeCode);
  if (row == nullptr || std::strcmp(extension, row->extension) != 0) {
    return nullptr;
  }
  fields = read;
  return row;
}

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
