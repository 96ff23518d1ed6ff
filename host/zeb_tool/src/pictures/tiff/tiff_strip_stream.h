// One strip of a TIFF read from its file a piece at a time and decoded as
// it comes, a row at a time: libtiff holds the whole of a strip's stored
// bytes at once, so a picture of one large strip would cost memory in
// proportion to it. Deflate, LZW and uncompressed strips, with or without
// the horizontal predictor, 8 bits a sample.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_STRIP_STREAM_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_STRIP_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace zeb_tool {

enum class StripCodec { kNone, kDeflate, kLzw };

struct StripPlace {
  std::uint32_t strip = 0;  // its number, for the messages
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // its stored bytes
};

// The codec's part: stored bytes in, decoded bytes out.
class StripDecoder {
 public:
  virtual ~StripDecoder() = default;
  // Decodes into `out` up to `size` bytes from what the stream hands in;
  // returns how many it gave, 0 at the strip's end. Throws PictureError on
  // damage.
  virtual std::size_t decode(unsigned char* out, std::size_t size) = 0;
  // After the strip's last row: throws PictureError when what follows it
  // shows damage (zlib's check of the whole strip).
  virtual void finish() {}
};

class TiffStripStream {
 public:
  // Reads `place` of `file` (shared with libtiff: each read seeks first),
  // `rows` rows of `rowBytes`.
  TiffStripStream(std::FILE* file, const StripPlace& place, StripCodec codec,
                  bool predictor, std::size_t rowBytes, int samples,
                  std::uint32_t rows);
  ~TiffStripStream();
  TiffStripStream(const TiffStripStream&) = delete;
  TiffStripStream& operator=(const TiffStripStream&) = delete;

  // The strip's next row; throws PictureError when the strip is damaged or
  // ends before it.
  void readRow(unsigned char* row);

  // The decoder's next piece of stored bytes, set in `data`: their count,
  // 0 at the strip's end. Throws PictureError when the file ends first.
  std::size_t fill(const unsigned char** data);

 private:
  std::FILE* file_;
  StripPlace place_;
  bool predictor_;
  std::size_t rowBytes_;
  std::size_t samples_;
  std::uint64_t read_ = 0;  // of the strip's stored bytes
  std::uint32_t rows_ = 0;  // given so far
  std::uint32_t rowsInStrip_;
  std::vector<unsigned char> piece_;
  std::unique_ptr<StripDecoder> decoder_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_TIFF_TIFF_STRIP_STREAM_H_
