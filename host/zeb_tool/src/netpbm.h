// Pictures in the Netpbm formats: PGM (gray) and PPM (rgb), 8 bits a channel,
// rows from the top. Written as binary P5/P6; read from P5/P6 and from the
// plain text forms P2/P3.
#ifndef HOST_ZEB_TOOL_SRC_NETPBM_H_
#define HOST_ZEB_TOOL_SRC_NETPBM_H_

#include <string>
#include <vector>

namespace zeb_tool {

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 1;  // 1: gray (PGM); 3: red, green, blue (PPM)
  // width * height * channels bytes, rows top-down, no padding.
  std::vector<unsigned char> samples;
};

// Parses a PGM or PPM picture. Samples of a picture whose maximum value is
// below 255 are scaled up to 0..255. Returns false with a one-line reason in
// `error` for anything else: other Netpbm kinds (PBM, PAM), 16-bit samples,
// a broken header, a raster cut short.
bool parseNetpbm(const std::vector<unsigned char>& bytes, Picture& picture,
                 std::string& error);

// A binary PGM (one channel) or PPM (three channels) with maximum value 255.
std::vector<unsigned char> formatNetpbm(const Picture& picture);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_NETPBM_H_
