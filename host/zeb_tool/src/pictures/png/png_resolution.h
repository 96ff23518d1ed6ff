// How a PNG says a resolution: its pHYs chunk counts pixels a metre, in at
// most 2^31-1, where a bitmap counts dots per inch in an int. The same
// integers on every build (no `long`, no floating point), so both builds
// write the same bytes.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_RESOLUTION_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_RESOLUTION_H_

#include <cstdint>

namespace zeb_tool {

// The most pixels a metre a PNG can say.
constexpr std::uint32_t kMaxPngPixelsPerMetre = 0x7fffffffU;
// The most dots per inch that round to no more than that.
constexpr int kMaxPngDotsPerInch = 54546084;

// `dotsPerInch` (above 0) in pixels a metre, rounded to the nearest, and
// kMaxPngPixelsPerMetre for more than kMaxPngDotsPerInch.
std::uint32_t pngPixelsPerMetre(int dotsPerInch);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_RESOLUTION_H_
