/*
 * Decides how a bitmap type and a picture format meet. Export and import both start from the
 * lossless plan and ask holds() whether the format can carry its colour; if not, export to PNG
 * turns the plan into an RGB preview, while import, and export to Netpbm, throw PictureError. The
 * finished plan names itself through kind() and turns bitmap rows into picture rows through
 * convert().
 */
#include "pictures/common/picture_plan.h"

#include <cstring>

#include "names/bitmap_types.h"
#include "pictures/common/preview_colours.h"

namespace zeb_tool {

namespace zebi = kest::iface::zebi;

namespace {

// The picture's colour when it holds the bitmap's samples as they are.
PictureColour losslessColour(zebi::BitmapType type) {
  switch (type) {
    case zebi::kBitmapTypeRgb:
      return PictureColour::kRgb;
    case zebi::kBitmapTypeYcc:
      return PictureColour::kYcbcr;
    case zebi::kBitmapTypeCmyk:
      return PictureColour::kCmyk;
    // Every type not named above goes as gray, one sample a pixel.
    default:
      return PictureColour::kGray;
  }
}

bool holds(PictureFormat format, PictureColour colour) {
  switch (format) {
    case PictureFormat::kTiff:
      return true;
    case PictureFormat::kNetpbm:
    case PictureFormat::kPng:
      break;
  }
  return colour == PictureColour::kGray || colour == PictureColour::kRgb;
}

// Asked only for a colour that holds() refused, YCbCr or CMYK, so whatever is not YCbCr is CMYK.
PreviewConversion previewOf(PictureColour colour) {
  return colour == PictureColour::kYcbcr ? PreviewConversion::kYccToRgb
                                         : PreviewConversion::kCmykToRgb;
}

std::string previewText(PreviewConversion preview) {
  return preview == PreviewConversion::kYccToRgb
             ? std::string("converted with the ") + kYccPreviewMatrix +
                   " matrix"
             : std::string("converted ") + kCmykPreviewMethod;
}

std::string typeText(zebi::BitmapType type) {
  return "a " + describeType(type) + " bitmap";
}

// The plan that keeps every sample of `type` in `format`, whether or not the
// format can hold that colour.
PicturePlan losslessPlan(zebi::BitmapType type, PictureFormat format) {
  PicturePlan plan;
  plan.format = format;
  plan.colour = losslessColour(type);
  return plan;
}

}  // namespace

std::string PicturePlan::kind() const {
  if (format == PictureFormat::kNetpbm) {
    return colour == PictureColour::kRgb ? "PPM" : "PGM";
  }
  const std::string colourText =
      std::string(colourName(colour)) +
      (preview != PreviewConversion::kNone ? " preview" : "");
  return colourText + " " + formatName(format);
}

void PicturePlan::convert(const unsigned char* bitmapRow,
                          unsigned char* pictureRow, std::size_t pixels) const {
  switch (preview) {
    case PreviewConversion::kYccToRgb:
      yccToRgb(bitmapRow, pictureRow, pixels);
      return;
    case PreviewConversion::kCmykToRgb:
      cmykToRgb(bitmapRow, pictureRow, pixels);
      return;
    case PreviewConversion::kNone:
      break;
  }
  // Without a preview the picture keeps the bitmap's samples, so both sides have the same size: 10
  // RGB pixels copy 30 bytes. The two buffers must not overlap.
  std::memcpy(pictureRow, bitmapRow,
              pixels * static_cast<std::size_t>(samplesPerPixel(colour)));
}

PicturePlan exportPlan(zebi::BitmapType type, PictureFormat format) {
  PicturePlan plan = losslessPlan(type, format);
  if (holds(format, plan.colour)) {
    return plan;
  }
  if (format == PictureFormat::kNetpbm) {
    throw PictureError(
        "a PGM or PPM cannot hold " + typeText(type) +
        ": export it as a TIFF (.tif), or as a PNG (.png) for an RGB preview");
  }
  // previewOf() needs the bitmap's own colour, so it runs before the colour becomes RGB; the other
  // way round, a YCbCr bitmap would get the CMYK conversion.
  plan.preview = previewOf(plan.colour);
  plan.colour = PictureColour::kRgb;
  return plan;
}

PicturePlan importPlan(zebi::BitmapType type, PictureFormat format) {
  PicturePlan plan = losslessPlan(type, format);
  if (holds(format, plan.colour)) {
    return plan;
  }
  if (format == PictureFormat::kPng) {
    throw PictureError(
        "a PNG of " + typeText(type) + " is only an RGB preview (" +
        previewText(previewOf(plan.colour)) +
        "), which import does not take: import a TIFF (.tif) of its " +
        colourName(plan.colour) + " samples");
  }
  // Only Netpbm is left: holds() accepts TIFF for every colour, and PNG was handled above.
  throw PictureError("a PGM or PPM cannot hold " + typeText(type) +
                     ": import a TIFF (.tif)");
}

const char* articleOf(const std::string& kind) {
  // Goes by sound: "an RGB preview PNG", but "a gray PNG" and "a YCbCr TIFF". An empty text gets
  // "a".
  return !kind.empty() && kind[0] == 'R' ? "an" : "a";
}

}  // namespace zeb_tool
