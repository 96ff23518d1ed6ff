// The bitmap file name, the library's one persistent format:
//   zeb_<type code>_<width>_<height>_<id>_<resolution x>_<resolution
//   y>_<flags>.<extension>
// Both directions work in place on fixed buffers, take no lock and allocate
// nothing but the resulting name.
#ifndef TARNIX_ZEB_STORAGE_SRC_BITMAP_NAME_BITMAP_NAME_H_
#define TARNIX_ZEB_STORAGE_SRC_BITMAP_NAME_BITMAP_NAME_H_

#include <string>

#include "kest/iface/zebi/bitmap_info.h"

namespace kest {
namespace tarnix {
namespace zeb {

// One row of the type table, which serves both directions.
struct BitmapNameType {
  iface::zebi::BitmapType type;
  int typeCode;
  const char* extension;
};

// The seven numbers of a name, in the order they are written.
struct BitmapNameFields {
  int typeCode = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  int bitmapId = 0;
  int resolutionX = 0;
  int resolutionY = 0;
  int flags = 0;
};

// How many rows the type table has: it holds the types 0 to
// kBitmapNameTypeCount - 1.
inline constexpr int kBitmapNameTypeCount = 8;

inline constexpr int kBitmapNameSensitiveFlag = 4;

// What stands behind the "." for a type outside the table; no table
// extension, so such a name is never read back as a bitmap.
inline constexpr char kBitmapNameNoExtension[] = "invalid";

// The row of `type`, or nullptr for a type outside the table.
const BitmapNameType* bitmapNameTypeOf(iface::zebi::BitmapType type);

// The row of a type code, or nullptr for a code that is not in the table.
const BitmapNameType* bitmapNameTypeOfCode(int typeCode);

// Formats "zeb_%d_%d_%d_%d_%d_%d_%d.%s" from `fields` and `extension`.
std::string formatBitmapName(const BitmapNameFields& fields,
                             const char* extension);

// Reads `name` (up to its first zero byte) as
// sscanf(name, "zeb_%d_%d_%d_%d_%d_%d_%d.%8s", ...) reads it: white space is
// skipped before each number and before the extension, a number may carry a
// sign, the extension ends at white space or after 8 characters, and
// whatever follows it is ignored. A number outside the 32-bit signed range
// is refused, the same on every platform. Then the flags must be 0 or 4, the
// type code must be in the table and the extension must be that code's, as
// a whole and case-sensitive. Returns the type's row and fills `fields`, or
// returns nullptr and leaves `fields` untouched.
const BitmapNameType* parseBitmapName(const char* name,
                                      BitmapNameFields& fields);

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_SRC_BITMAP_NAME_BITMAP_NAME_H_
