// What the bare baselines share: the registry entry, field for field as the
// storage keeps it, and the name format with its type table.
#ifndef BENCH_BARE_ENTRY_H_
#define BENCH_BARE_ENTRY_H_

#include <string>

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

// Type code and extension, indexed by type.
struct NameType {
  int code;
  const char* extension;
};
inline constexpr NameType kNameTypes[] = {
    {1, "ras"}, {3, "mll"}, {4, "mkro"},   {5, "gray"},
    {6, "rgb"}, {7, "c_cmyk"}, {8, "mkro"}, {9, "ycc"}};

}  // namespace zeb_bench

#endif  // BENCH_BARE_ENTRY_H_
