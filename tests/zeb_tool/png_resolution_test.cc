// A PNG's pixels a metre for a bitmap's dots per inch: the same integers on
// every build, rounded to the nearest, and no more than a PNG can say.
#include "pictures/png/png_resolution.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zeb_tool {
namespace {

TEST(PngResolutionTest, DotsPerInchBecomeThePixelsAMetreAPngSays) {
  struct Case {
    int dotsPerInch;
    std::uint32_t pixelsPerMetre;
  };
  // 1 dpi is 39.37 px/m; 72 dpi 2834.6; 96 dpi 3779.5; 300 dpi 11811.02.
  const Case cases[] = {
      {1, 39},
      {72, 2835},
      {96, 3780},
      {300, 11811},
      {2540, 100000},
      {54546084, 2147483622},   // the most a PNG holds
      {54546085, 0x7fffffffU},  // 2147483661.4 rounds past it
      {60000000, 0x7fffffffU},
      {2147483647, 0x7fffffffU},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(pngPixelsPerMetre(test.dotsPerInch), test.pixelsPerMetre)
        << test.dotsPerInch << " dpi";
  }
}

TEST(PngResolutionTest, TheLimitIsTheLastResolutionThatFits) {
  // From the definition, in integers: round(dpi / 0.0254) <= 2^31 - 1.
  const auto fits = [](std::int64_t dpi) {
    return (dpi * 10000 + 127) / 254 <= std::int64_t{kMaxPngPixelsPerMetre};
  };
  EXPECT_TRUE(fits(kMaxPngDotsPerInch));
  EXPECT_FALSE(fits(std::int64_t{kMaxPngDotsPerInch} + 1));
}

}  // namespace
}  // namespace zeb_tool
