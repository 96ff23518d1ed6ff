// What every picture reader and writer of the tool offers: rows of 8-bit
// samples, top-down, channels interleaved, handed over a few at a time so
// that a picture of any size passes through a buffer of fixed size.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_CODEC_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_CODEC_H_

#include <cstddef>
#include <stdexcept>
#include <string>

namespace zeb_tool {

// The colour space of a picture's samples.
enum class PictureColour {
  kGray,   // 1 sample
  kRgb,    // red, green, blue
  kYcbcr,  // Y, Cb, Cr
  kCmyk,   // cyan, magenta, yellow, black
};

int samplesPerPixel(PictureColour colour);
// "gray", "RGB", "YCbCr", "CMYK".
const char* colourName(PictureColour colour);

struct PictureShape {
  int width = 0;
  int height = 0;
  PictureColour colour = PictureColour::kGray;
  // Dots per inch; 0 when unknown.
  int resolutionX = 0;
  int resolutionY = 0;
  // The samples are sRGB and the file says so (the previews); otherwise
  // the file names no colour space beyond its channels.
  bool srgb = false;

  std::size_t rowBytes() const {
    return static_cast<std::size_t>(width) *
           static_cast<std::size_t>(samplesPerPixel(colour));
  }
};

// A picture that cannot be read or written; the text is a one-line reason.
class PictureError : public std::runtime_error {
 public:
  explicit PictureError(const std::string& reason)
      : std::runtime_error(reason) {}
};

// A host file that cannot be opened, read or written; the text names it.
class PictureFileError : public PictureError {
 public:
  explicit PictureFileError(const std::string& reason) : PictureError(reason) {}
};

// The longest row the PNG and TIFF codecs take. libpng and libtiff hold
// whole rows (libpng several, for its filters), so a longer row is refused
// before anything is allocated: their memory stays bounded for any shape.
inline constexpr std::size_t kMaxCodecRowBytes = std::size_t{4} << 20;

// Every call throws PictureError on failure.
class PictureWriter {
 public:
  virtual ~PictureWriter() = default;
  // The next `count` rows, shape().rowBytes() each, back to back.
  virtual void writeRows(const unsigned char* rows, int count) = 0;
  // Writers whose format is the raster's bytes as they are take them in
  // pieces of any size through writePiece(), so that no row is held whole.
  virtual bool takesPieces() const { return false; }
  virtual void writePiece(const unsigned char* data, std::size_t size);
  // After the last row: completes the file and makes sure it was written.
  virtual void finish() = 0;
};

// The most a picture reader holds at once besides the decoder's own state:
// a row, a band of tiles or of planes, or a whole interlaced picture. A
// picture that needs more is refused before anything of that size is
// allocated, so that memory stays flat whatever the picture declares.
inline constexpr std::size_t kPictureBufferLimit = std::size_t{8} << 20;

// Every call throws PictureError on failure, also for a decoder's warning
// about damaged data: a warning means samples that may have been made up.
class PictureReader {
 public:
  virtual ~PictureReader() = default;
  // What the header said.
  virtual const PictureShape& shape() const = 0;
  // The next `size` bytes of the raster (rows back to back, any piece of a
  // row); never more than the raster has left.
  virtual void readSamples(unsigned char* data, std::size_t size) = 0;
  // After the last sample: checks what the format keeps after the raster.
  virtual void finish() = 0;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_CODEC_H_
