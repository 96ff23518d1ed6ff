// TIFF pictures through libtiff, row by row and without loss: 8 bits a
// sample in strips, gray (min-is-black), RGB, YCbCr (not subsampled) or
// separated CMYK, with the resolutions in dots per inch. Built only where
// libtiff is.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_PICTURE_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_PICTURE_H_

#include <memory>
#include <string>

#include "pictures/common/picture_codec.h"

namespace zeb_tool {

// Deflate-compressed. A YCbCr picture is marked as BT.601 full range
// (coefficients 0.299, 0.587, 0.114; reference black and white 0..255 for
// Y, 128 +- 127.5 for Cb and Cr), as JFIF has it.
std::unique_ptr<PictureWriter> createTiffWriter(const std::string& path,
                                                const PictureShape& shape);

// Page `page` of the file, counted from 1, or with 0 its one page (a file
// of more is refused), in any compression libtiff reads, in strips or tiles,
// channels interleaved or in planes. Subsampling, other depths, extra
// samples, rows that do not start at the top left and a file that cannot be
// read out of order (a pipe) are refused with a reason.
std::unique_ptr<PictureReader> openTiffReader(const std::string& path,
                                              int page);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_PICTURE_H_
