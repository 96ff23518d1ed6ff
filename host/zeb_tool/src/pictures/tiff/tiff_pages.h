// The pages of a TIFF, walked from its header along each page's link to the
// next with reads of its own: libtiff keeps a note of each page it passes,
// so that a file of a million small pages would cost memory in proportion
// to them. A loop of links is found in fixed memory (Brent's method).
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_PAGES_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_PAGES_H_

#include <cstdint>
#include <cstdio>

namespace zeb_tool {

struct TiffPages {
  bool header = false;       // false: no TIFF header, for libtiff to tell of
  bool little = true;        // its byte order
  bool big = false;          // BigTIFF
  std::uint64_t count = 0;   // pages walked: all, or up to the one wanted
  std::uint64_t offset = 0;  // of the last page walked
};

// Walks the pages of `file` (of `fileSize` bytes) up to page `wanted`
// (counted from 1), or all of them for 0. Throws PictureError when the
// header names no page, a link points past the file's end or the links run
// in a loop.
TiffPages walkTiffPages(std::FILE* file, std::uint64_t fileSize,
                        std::uint64_t wanted);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_PAGES_H_
