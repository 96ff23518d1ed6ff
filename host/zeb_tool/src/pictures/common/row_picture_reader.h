// The raster of a decoder that gives whole rows (libpng, libtiff) handed
// out in pieces of any size: one row is kept, and its size was checked
// against kPictureBufferLimit before anything was decoded.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_ROW_PICTURE_READER_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_ROW_PICTURE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/common/picture_codec.h"

namespace zeb_tool {

class RowPictureReader : public PictureReader {
 public:
  void readSamples(unsigned char* data, std::size_t size) final;

 protected:
  // The next row, shape().rowBytes() bytes; throws PictureError.
  virtual void decodeRow(unsigned char* row) = 0;
  // The rows decoded before the one being decoded.
  int rowsDecoded() const { return rowsDecoded_; }

 private:
  std::vector<unsigned char> row_;
  std::size_t position_ = 0;  // in row_; row_.size() when it is used up
  int rowsDecoded_ = 0;
};

// Throws PictureError unless `bytes` fits kPictureBufferLimit; `what` says
// what would take them ("rows of 3000000 RGB pixels").
void requireBufferLimit(std::uint64_t bytes, const std::string& what,
                        const std::string& advice);

// Throws PictureError unless the picture's pixel data fits a bitmap: at
// most INT_MAX bytes, which is what the library's streams count in.
void requireBitmapSize(std::uint64_t width, std::uint64_t height, int samples);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_ROW_PICTURE_READER_H_
