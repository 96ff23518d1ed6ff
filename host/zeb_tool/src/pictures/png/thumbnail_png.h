// A thumbnail as the bytes of a PNG, made in memory for a page to carry:
// 8-bit gray or RGB, zlib's default level, libpng's adaptive filters; a
// preview says sRGB, as an exported preview does. The same thumbnail gives
// the same bytes on every build (the same libpng and zlib on each).
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_PNG_THUMBNAIL_PNG_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_PNG_THUMBNAIL_PNG_H_

#include <string>

#include "pictures/common/thumbnail.h"

namespace zeb_tool {

// Throws PictureError when libpng fails.
std::string thumbnailPng(const Thumbnail& thumbnail);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_PNG_THUMBNAIL_PNG_H_
