// RGB previews of the bitmap types that no common viewer shows as they are.
// Previews are for looking at: they lose information and are never read
// back into a bitmap.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PREVIEW_COLOURS_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PREVIEW_COLOURS_H_

#include <cstddef>

namespace zeb_tool {

// How each preview is made, for help texts and messages.
extern const char kYccPreviewMatrix[];   // "BT.601 full range (JFIF)"
extern const char kCmykPreviewMethod[];  // "without a colour profile"

// Y, Cb, Cr to R, G, B with the BT.601 matrix at full range, as JFIF has it:
//   R = Y + 1.402 (Cr - 128)
//   G = Y - 0.344136 (Cb - 128) - 0.714136 (Cr - 128)
//   B = Y + 1.772 (Cb - 128)
// rounded and clamped to 0..255. `rgb` may not overlap `ycc`.
void yccToRgb(const unsigned char* ycc, unsigned char* rgb, std::size_t pixels);

// C, M, Y, K to R, G, B without a colour profile:
//   R = (255 - C)(255 - K) / 255, likewise G from M and B from Y,
// rounded. `rgb` may not overlap `cmyk`.
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb,
               std::size_t pixels);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PREVIEW_COLOURS_H_
