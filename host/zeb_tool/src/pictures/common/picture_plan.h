// Which picture a bitmap of each type becomes in each format, and back.
//
//             PGM/PPM      PNG                    TIFF
//   1 byte    gray (PGM)   gray                   gray
//   rgb       RGB (PPM)    RGB                    RGB
//   ycc       -            RGB preview (BT.601)   YCbCr
//   c_cmyk    -            RGB preview            separated CMYK
//
// The one-byte types are ras, mll, both mkro and gray. A preview is for
// looking at: export makes it, import refuses it.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_PLAN_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_PLAN_H_

#include <cstddef>
#include <string>

#include "kest/iface/zebi/bitmap_info.h"
#include "pictures/common/picture_codec.h"
#include "pictures/common/picture_format.h"

namespace zeb_tool {

enum class PreviewConversion { kNone, kYccToRgb, kCmykToRgb };

struct PicturePlan {
  PictureFormat format = PictureFormat::kNetpbm;
  PictureColour colour = PictureColour::kGray;  // of the picture's samples
  PreviewConversion preview = PreviewConversion::kNone;

  // "PGM", "PPM", "gray PNG", "RGB preview PNG", "CMYK TIFF", ...
  std::string kind() const;
  // Bitmap rows to picture rows, in place of a copy; `pixels` pixels.
  void convert(const unsigned char* bitmapRow, unsigned char* pictureRow,
               std::size_t pixels) const;
};

// How a bitmap of `type` is exported in `format`. Throws PictureError,
// naming the formats that do hold it, when `format` cannot.
PicturePlan exportPlan(kest::iface::zebi::BitmapType type,
                       PictureFormat format);

// How a picture in `format` is imported into a bitmap of `type`: never
// from a preview. Throws PictureError otherwise.
PicturePlan importPlan(kest::iface::zebi::BitmapType type,
                       PictureFormat format);

// "a" or "an" before a kind().
const char* articleOf(const std::string& kind);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_PLAN_H_
