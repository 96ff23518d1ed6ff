// What the bare baselines share: the registry entry, field for field as the
// storage keeps it, and the name format; the types come from the library's
// own table.
#ifndef BENCH_BARE_ENTRY_H_
#define BENCH_BARE_ENTRY_H_

#include <cstddef>
#include <string>

#include "bitmap_name/bitmap_name.h"
#include "kest/iface/zebi/bitmap_info.h"

namespace zeb_bench {

struct BareEntry {
  int fileId = 0;
  bool fileOpen = false;
  std::string filePath;
  bool opened = false;
  kest::iface::zebi::BitmapType type = kest::iface::zebi::kBitmapTypeRas;
  int pixelWidth = 0;
  int pixelHeight = 0;
  int resolutionX = 0;
  int resolutionY = 0;
  bool sensitive = false;
};

inline constexpr char kNameFormat[] = "zeb_%d_%d_%d_%d_%d_%d_%d.%s";
inline constexpr char kScanFormat[] = "zeb_%d_%d_%d_%d_%d_%d_%d.%8s";

using kest::tarnix::zeb::BitmapNameType;

// The table row of `type`; the baselines use only types of the table.
inline const BitmapNameType& nameTypeOf(kest::iface::zebi::BitmapType type) {
  return *kest::tarnix::zeb::bitmapNameTypeOf(type);
}

// The type of the table that bitmap `n` gets: all of them in turn.
inline kest::iface::zebi::BitmapType typeFor(std::size_t n) {
  return static_cast<kest::iface::zebi::BitmapType>(
      n % static_cast<std::size_t>(kest::tarnix::zeb::kBitmapNameTypeCount));
}

}  // namespace zeb_bench

#endif  // BENCH_BARE_ENTRY_H_
