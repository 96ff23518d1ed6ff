// PNG pictures through libpng, row by row: 8-bit gray or RGB, not
// interlaced. Built only where libpng is.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_PICTURE_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_PICTURE_H_

#include <memory>
#include <string>

#include "pictures/common/picture_codec.h"

namespace zeb_tool {

// A gray or RGB shape; the resolutions go into the pHYs chunk (as pixels a
// metre, which is how PNG counts them).
std::unique_ptr<PictureWriter> createPngWriter(const std::string& path,
                                               const PictureShape& shape);

// 8-bit gray or RGB; palettes, alpha, other depths and interlacing are
// refused with a reason.
std::unique_ptr<PictureReader> openPngReader(const std::string& path);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_PICTURE_H_
