// A bitmap description with every field given, in one expression.
#ifndef TESTS_SUPPORT_BITMAP_INFO_BUILDER_H_
#define TESTS_SUPPORT_BITMAP_INFO_BUILDER_H_

#include "kest/iface/zebi/bitmap_info.h"

namespace zeb_test {

// Five of the seven parameters are plain int, so swapped arguments still compile. Callers must
// keep the order: id, type, width, height, horizontal resolution, vertical resolution,
// sensitivity. The values are passed on without a check.
inline kest::iface::zebi::BitmapInfo bitmapInfo(
    int bitmapId, kest::iface::zebi::BitmapType type, int pixelWidth,
    int pixelHeight, int resolutionX, int resolutionY, bool sensitive) {
  kest::iface::zebi::BitmapInfo info;
  info.setBitmapId(bitmapId);
  info.setType(type);
  info.setPixelWidth(pixelWidth);
  info.setPixelHeight(pixelHeight);
  info.setResolutionX(resolutionX);
  info.setResolutionY(resolutionY);
  info.setSensitive(sensitive);
  return info;
}

}  // namespace zeb_test

#endif  // TESTS_SUPPORT_BITMAP_INFO_BUILDER_H_
