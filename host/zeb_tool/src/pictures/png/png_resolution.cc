#include "pictures/png/png_resolution.h"

namespace zeb_tool {

std::uint32_t pngPixelsPerMetre(int dotsPerInch) {
  if (dotsPerInch > kMaxPngDotsPerInch) {
    return kMaxPngPixelsPerMetre;
  }
  // 1 inch is 0.0254 m; 10000 * dpi / 254 is never a half, so rounding up
  // from a half is no choice.
  const std::int64_t tenThousandths = std::int64_t{dotsPerInch} * 10000;
  return static_cast<std::uint32_t>((tenThousandths + 127) / 254);
}

}  // namespace zeb_tool
