// The picture formats of import and export, chosen by the file's extension,
// and which of them this build has.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_FORMAT_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_FORMAT_H_

#include <memory>
#include <string>

#include "pictures/common/picture_codec.h"

namespace zeb_tool {

enum class PictureFormat { kNetpbm, kPng, kTiff };

// The extension of the file `path` names, without its dot, in lower case;
// empty when it has none.
std::string lowerExtension(const std::string& path);

// "PGM/PPM", "PNG", "TIFF".
const char* formatName(PictureFormat format);

// .pgm, .ppm and .pnm are Netpbm, .png PNG, .tif and .tiff TIFF, in any
// letter case; "-" (standard input or output) and a name without an
// extension (a device, say) are Netpbm, as before there were others. Throws
// PictureError for another extension, and for a format this build lacks.
PictureFormat pictureFormatOf(const std::string& path);

// The formats this build has, as "PGM/PPM, PNG, TIFF".
std::string builtFormats();

// Empty when this build has every format; otherwise one sentence naming
// the formats it lacks and why.
std::string lackedFormats();

// The codecs; the format must be one this build has.
std::unique_ptr<PictureWriter> createPictureWriter(PictureFormat format,
                                                   const std::string& path,
                                                   const PictureShape& shape);
// `page` counts a TIFF's pages from 1; 0 takes a picture of one page.
std::unique_ptr<PictureReader> openPictureReader(PictureFormat format,
                                                 const std::string& path,
                                                 int page);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_FORMAT_H_
