// Which picture each bitmap type becomes, and the preview colours.
#include "pictures/common/picture_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/common/preview_colours.h"

namespace zeb_tool {
namespace {

namespace zebi = kest::iface::zebi;

// Ras, MkroAlt and Gray each appear with one format only; Rgb, Ycc and Cmyk appear with all three.
// The two directions differ for Ycc and Cmyk as PNG: export makes a preview, which import refuses.
TEST(PicturePlanTest, EveryTypeInEveryFormat) {
  const struct {
    zebi::BitmapType type;
    PictureFormat format;
    const char* exported;  // kind(); empty: refused
    const char* imported;
  } cases[] = {
      {zebi::kBitmapTypeRas, PictureFormat::kNetpbm, "PGM", "PGM"},
      {zebi::kBitmapTypeMkroAlt, PictureFormat::kPng, "gray PNG", "gray PNG"},
      {zebi::kBitmapTypeGray, PictureFormat::kTiff, "gray TIFF", "gray TIFF"},
      {zebi::kBitmapTypeRgb, PictureFormat::kNetpbm, "PPM", "PPM"},
      {zebi::kBitmapTypeRgb, PictureFormat::kPng, "RGB PNG", "RGB PNG"},
      {zebi::kBitmapTypeRgb, PictureFormat::kTiff, "RGB TIFF", "RGB TIFF"},
      {zebi::kBitmapTypeYcc, PictureFormat::kNetpbm, "", ""},
      {zebi::kBitmapTypeYcc, PictureFormat::kPng, "RGB preview PNG", ""},
      {zebi::kBitmapTypeYcc, PictureFormat::kTiff, "YCbCr TIFF", "YCbCr TIFF"},
      {zebi::kBitmapTypeCmyk, PictureFormat::kNetpbm, "", ""},
      {zebi::kBitmapTypeCmyk, PictureFormat::kPng, "RGB preview PNG", ""},
      {zebi::kBitmapTypeCmyk, PictureFormat::kTiff, "CMYK TIFF", "CMYK TIFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " in " +
                 formatName(c.format));
    // Taking the plan as a function pointer lets one helper serve both directions. A PictureError
    // becomes an empty string, the table's mark for a refusal: Ycc as PNG gives "RGB preview PNG"
    // from exportPlan and "" from importPlan. Any other exception leaves the helper and fails the
    // test.
    const auto kindOf =
        [&](PicturePlan (*plan)(zebi::BitmapType, PictureFormat)) {
          try {
            return plan(c.type, c.format).kind();
          } catch (const PictureError&) {
            return std::string();
          }
        };
    EXPECT_EQ(kindOf(exportPlan), c.exported);
    EXPECT_EQ(kindOf(importPlan), c.imported);
  }
}

TEST(PicturePlanTest, RefusalsSayWhatToDo) {
  const struct {
    // Each row names its own direction, because a type and format can be taken one way and refused
    // the other.
    PicturePlan (*plan)(zebi::BitmapType, PictureFormat);
    zebi::BitmapType type;
    PictureFormat format;
    const char* message;
  } cases[] = {
      {exportPlan, zebi::kBitmapTypeCmyk, PictureFormat::kNetpbm,
       "a PGM or PPM cannot hold a 5 c_cmyk bitmap: export it as a TIFF "
       "(.tif), or as a "
       "PNG (.png) for an RGB preview"},
      {importPlan, zebi::kBitmapTypeYcc, PictureFormat::kNetpbm,
       "a PGM or PPM cannot hold a 7 ycc bitmap: import a TIFF (.tif)"},
      {importPlan, zebi::kBitmapTypeYcc, PictureFormat::kPng,
       "a PNG of a 7 ycc bitmap is only an RGB preview (converted with the "
       "BT.601 full "
       "range (JFIF) matrix), which import does not take: import a TIFF (.tif) "
       "of its "
       "YCbCr samples"},
      {importPlan, zebi::kBitmapTypeCmyk, PictureFormat::kPng,
       "a PNG of a 5 c_cmyk bitmap is only an RGB preview (converted without a "
       "colour "
       "profile), which import does not take: import a TIFF (.tif) of its CMYK "
       "samples"},
  };
  for (const auto& c : cases) {
    try {
      c.plan(c.type, c.format);
      // Reached only when the plan call returned; without this line a combination taken by mistake
      // would pass unnoticed.
      ADD_FAILURE() << "taken: " << c.message;
    } catch (const PictureError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(PicturePlanTest, YccPreviewIsFullRangeBt601) {
  // Gray stays gray; JFIF's red (76, 85, 255), green (150, 44, 21) and
  // blue (29, 255, 107) come back within one step of the rounding.
  const std::vector<unsigned char> ycc = {0,   128, 128, 200, 128, 128,
                                          255, 128, 128, 76,  85,  255,
                                          150, 44,  21,  29,  255, 107};
  std::vector<unsigned char> rgb(ycc.size());
  yccToRgb(ycc.data(), rgb.data(), ycc.size() / 3);
  // For the fourth pixel (76, 85, 255), red is 76 + 1.402 * (255 - 128) = 254.05 and blue is 76 +
  // 1.772 * (85 - 128) = -0.2, so it comes back as 254, 0, 0 and not as a full 255.
  const std::vector<unsigned char> expected = {
      0, 0, 0, 200, 200, 200, 255, 255, 255, 254, 0, 0, 0, 255, 1, 0, 0, 254};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    EXPECT_NEAR(rgb[i], expected[i], 1) << "sample " << i;
  }
  // Far outside the RGB cube: clamped, not wrapped.
  const unsigned char extreme[3] = {255, 255, 255};
  unsigned char clamped[3] = {};
  yccToRgb(extreme, clamped, 1);
  // Red works out at 255 + 1.402 * 127, about 433, and blue at 255 + 1.772 * 127, about 480; cut
  // to a byte they would be 177 and 224. Green comes to about 121 and needs no clamp.
  EXPECT_EQ(clamped[0], 255);
  EXPECT_EQ(clamped[2], 255);
}

TEST(PicturePlanTest, CmykPreviewMultipliesInkAndBlack) {
  const std::vector<unsigned char> cmyk = {0, 0, 0, 0,   255, 0,   0,   0,
                                           0, 0, 0, 255, 0,   128, 255, 128};
  // Four bytes a pixel go in and three come out, so 16 bytes give 12.
  std::vector<unsigned char> rgb(cmyk.size() / 4 * 3);
  cmykToRgb(cmyk.data(), rgb.data(), cmyk.size() / 4);
  // In the last pixel, black 128 leaves 127 of 255: red has no ink and stays 127, green is 127 *
  // 127 / 255 = 63.25, so 63, and blue has full ink and is 0.
  const std::vector<unsigned char> expected = {255, 255, 255, 0,   255, 255,
                                               0,   0,   0,   127, 63,  0};
  EXPECT_EQ(rgb, expected);
}

}  // namespace
}  // namespace zeb_tool
