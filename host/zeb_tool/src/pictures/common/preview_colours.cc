/*
 * Turns interleaved 8-bit YCbCr or CMYK pixels into RGB one pixel at a time, with nothing kept
 * between calls, so a picture may be converted in runs of whole pixels.
 */
#include "pictures/common/preview_colours.h"

#include <algorithm>
#include <cmath>

namespace zeb_tool {

const char kYccPreviewMatrix[] = "BT.601 full range (JFIF)";
const char kCmykPreviewMethod[] = "without a colour profile";

namespace {

unsigned char clampToByte(double value) {
  // Strong colours leave the byte range: Y 255 with Cr 255 gives a red of 433, stored as 255.
  return static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
}

unsigned char inkToLight(unsigned ink, unsigned black) {
  // Adding 127 rounds to the nearest: ink 100 under black 50 gives 31902 / 255 = 125, where
  // truncating would give 124.
  return static_cast<unsigned char>(((255u - ink) * (255u - black) + 127u) /
                                    255u);
}

}  // namespace

void yccToRgb(const unsigned char* ycc, unsigned char* rgb,
              std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, ycc += 3, rgb += 3) {
    const double y = ycc[0];
    const double cb = ycc[1] - 128.0;
    const double cr = ycc[2] - 128.0;
    rgb[0] = clampToByte(y + 1.402 * cr);
    rgb[1] = clampToByte(y - 0.344136 * cb - 0.714136 * cr);
    rgb[2] = clampToByte(y + 1.772 * cb);
  }
}

void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb,
               std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
    rgb[0] = inkToLight(cmyk[0], cmyk[3]);
    rgb[1] = inkToLight(cmyk[1], cmyk[3]);
    rgb[2] = inkToLight(cmyk[2], cmyk[3]);
  }
}

}  // namespace zeb_tool
