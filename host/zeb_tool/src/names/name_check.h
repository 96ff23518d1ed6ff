// The tool's own reading of bitmap file names: a second opinion, written
// apart from the library's parser on purpose. It follows the rules the
// storage applies when it recovers a bitmap, and says in words why a name is
// refused, which the storage cannot: it only accepts or refuses. The tool
// uses it to explain (`parse`, `check`) and to keep names the storage would
// refuse away from it during recovery. Being independent, it is also a check
// on the library: its verdicts are compared with the library's own (tests,
// and `parse` at run time, which says so when the two disagree).
#ifndef HOST_ZEB_TOOL_SRC_NAMES_NAME_CHECK_H_
#define HOST_ZEB_TOOL_SRC_NAMES_NAME_CHECK_H_

#include <string>

#include "kest/iface/zebi/bitmap_info.h"

namespace zeb_tool {

// A bitmap's description as a file name carries it.
struct NameFields {
  int bitmapId = 0;
  kest::iface::zebi::BitmapType type = kest::iface::zebi::kBitmapTypeRas;
  int pixelWidth = 0;
  int pixelHeight = 0;
  int resolutionX = 0;
  int resolutionY = 0;
  bool sensitive = false;
};

struct NameVerdict {
  bool accepted = false;
  std::string reason;  // why it is refused; empty when accepted
  NameFields fields;   // filled when accepted
};

// The verdict on `name`, a file name without a directory part:
//   zeb_<type code>_<width>_<height>_<id>_<res x>_<res y>_<flags>.<extension>
NameVerdict checkBitmapName(const std::string& name);

// The name the storage gives a bitmap of a type from 0 to 7.
std::string formatBitmapName(const NameFields& fields);

// The description newBitmap takes for `fields`.
kest::iface::zebi::BitmapInfo toBitmapInfo(const NameFields& fields);

// The fields of a description that getBitmapInfo gave for `bitmapId`.
NameFields fromBitmapInfo(int bitmapId,
                          const kest::iface::zebi::BitmapInfo& info);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_NAMES_NAME_CHECK_H_
