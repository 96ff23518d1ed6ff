/*
 * Serves a decoder's whole rows as a byte stream, and refuses pictures whose buffers or pixel data
 * would be too large.
 */
#include "pictures/common/row_picture_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zeb_tool {

void RowPictureReader::readSamples(unsigned char* data, std::size_t size) {
  const std::size_t rowBytes = shape().rowBytes();
  while (size > 0) {
    // Both are 0 before the first row, so an empty row_ counts as used up. With rows of 10 bytes,
    // a request for 25 decodes two rows straight into data, then a third into row_ and copies 5
    // bytes of it; the next request starts with the other 5.
    if (position_ == row_.size() && size >= rowBytes) {
      // Whole rows go straight to the caller.
      decodeRow(data);
      // Raised after decodeRow() returns, so that rowsDecoded() called within it is the current
      // row's index, from 0.
      ++rowsDecoded_;
      data += rowBytes;
      size -= rowBytes;
      continue;
    }
    if (position_ == row_.size()) {
      row_.resize(rowBytes);
      decodeRow(row_.data());
      ++rowsDecoded_;
      position_ = 0;
    }
    const std::size_t taken = std::min(size, row_.size() - position_);
    std::memcpy(data, row_.data() + position_, taken);
    position_ += taken;
    data += taken;
    size -= taken;
  }
}

void requireBufferLimit(std::uint64_t bytes, const std::string& what,
                        const std::string& advice) {
  if (bytes > kPictureBufferLimit) {
    throw PictureError(what + " take " + std::to_string(bytes) +
                       " bytes at once, more than the " +
                       std::to_string(kPictureBufferLimit >> 20) +
                       " MiB that zeb reads a picture in; " + advice);
  }
}

void requireBitmapSize(std::uint64_t width, std::uint64_t height, int samples) {
  if (width == 0 || height == 0) {
    throw PictureError("the picture has no pixels (" + std::to_string(width) +
                       "x" + std::to_string(height) + ")");
  }
  // The sides are checked first so that the product cannot wrap: two sides of at most INT_MAX and
  // up to 4 samples stay below 2^64.
  if (width > INT_MAX || height > INT_MAX ||
      width * height * static_cast<std::uint64_t>(samples) >
          static_cast<std::uint64_t>(INT_MAX)) {
    throw PictureError("the picture is too large (" + std::to_string(width) +
                       "x" + std::to_string(height) + ")");
  }
}

}  // namespace zeb_tool
