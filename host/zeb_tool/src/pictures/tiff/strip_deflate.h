// The strips of a TIFF compressed as libtiff's deflate codec compresses
// them with the horizontal predictor, several at once (workerThreads()):
// each strip on a thread of its own. A strip's bytes depend on its rows alone,
// never on the threads, so the picture is the same however they run.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_TIFF_STRIP_DEFLATE_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_TIFF_STRIP_DEFLATE_H_

#include <cstddef>
#include <vector>

namespace zeb_tool {

struct DeflateStrip {
  std::vector<unsigned char> rows;  // whole rows, `size` bytes of them
  std::size_t size = 0;
  std::vector<unsigned char> packed;  // the zlib stream, `packedSize` bytes;
                                      // packedCapacity() bytes beforehand
  std::size_t packedSize = 0;
};

// The size `packed` must have for a strip of `stripBytes`.
std::size_t packedCapacity(std::size_t stripBytes);

// Replaces the rows of strips[0 .. count) by their differences (each
// sample less the one `samplesPerPixel` before it in its row, the first
// pixel of a row as it is) and deflates those at zlib's default level into
// `packed`. Throws PictureError when zlib fails.
void deflateStrips(std::vector<DeflateStrip>& strips, std::size_t count,
                   std::size_t rowBytes, int samplesPerPixel);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_TIFF_STRIP_DEFLATE_H_
