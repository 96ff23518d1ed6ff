// Pictures in the Netpbm formats: PGM (gray) and PPM (rgb), 8 bits a channel,
// rows from the top. Written as binary P5/P6; read from P5/P6 and from the
// plain text forms P2/P3.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_NETPBM_NETPBM_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_NETPBM_NETPBM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_stream.h"

namespace zeb_tool {

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 1;  // 1: gray (PGM); 3: red, green, blue (PPM)
  // width * height * channels bytes, rows top-down, no padding.
  std::vector<unsigned char> samples;
};

// Reads a PGM or PPM picture from a source in pieces: first the header,
// then, as a source itself, the raster's samples (scaled up to 0..255 when
// the maximum value is below 255), never more than the raster. Bytes after
// the raster are not read.
class NetpbmReader : public ByteSource {
 public:
  // `failurePrefix` begins the message of a raster that breaks while it is
  // read ("cannot import 'in.pgm': ").
  NetpbmReader(ByteSource& input, std::string failurePrefix);

  // Reads the header. False with a one-line reason in `error` for anything
  // but a PGM or PPM: other Netpbm kinds (PBM, PAM), 16-bit samples, a
  // broken header, a binary raster that the input's known size shows cut
  // short.
  bool readHeader(std::string& error);
  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return channels_; }

  // The raster; throws CommandFailed (with the prefix) when it is cut
  // short or breaks.
  std::size_t read(unsigned char* data, std::size_t size) override;
  std::int64_t remaining() const override;
  std::string name() const override { return input_.name(); }

 private:
  // The steps of readHeader: the magic number, the three numbers, and
  // (binary only) the separator and what the input's size shows.
  bool readKind(std::string& error);
  bool readDimensions(std::string& error);
  bool readRasterStart(std::string& error);
  bool fill();
  bool nextByte(unsigned char& byte);
  bool peekByte(unsigned char& byte);
  void skipSpaceAndComments();
  bool number(std::uint64_t limit, std::uint64_t& value);
  [[noreturn]] void broken(const std::string& reason) const;

  ByteSource& input_;
  std::string failurePrefix_;
  std::vector<unsigned char> buffer_;
  std::size_t position_ = 0;  // in buffer_
  std::size_t filled_ = 0;    // of buffer_
  std::int64_t taken_ = 0;    // from input_ into buffer_
  bool plain_ = false;
  int width_ = 0;
  int height_ = 0;
  int channels_ = 0;
  std::uint64_t maxValue_ = 0;
  std::uint64_t samples_ = 0;    // of the raster
  std::uint64_t delivered_ = 0;  // of them so far
};

// Parses a whole PGM or PPM picture in memory, as NetpbmReader reads it.
// Returns false with a one-line reason in `error`, also for a raster that
// is cut short or breaks.
bool parseNetpbm(const std::vector<unsigned char>& bytes, Picture& picture,
                 std::string& error);

// The header of a binary PGM (one channel) or PPM (three channels) with
// maximum value 255; the raster follows it as it is.
std::string netpbmHeader(int width, int height, int channels);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_NETPBM_NETPBM_H_
