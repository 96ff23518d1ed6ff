/*
 * Shrinks a bitmap in a single pass over its bytes. write() joins split pixels, converts them
 * where the plan asks for a preview, and hands whole pixels to add(), which sums them per
 * thumbnail column and channel. When a bitmap row is full, endRow() moves on, and at the last row
 * of a block it turns the sums into means and clears them. finish() belongs after the last
 * write(), as only it notices missing data.
 */
#include "pictures/common/thumbnail.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "names/bitmap_types.h"

namespace zeb_tool {

namespace {

// Pixels converted to preview colours at a time.
constexpr std::size_t kConvertRun = 4096;

// `whole` * `part` / `parts`, rounded up; none of them negative.
std::int64_t ceilShare(std::int64_t whole, std::int64_t part,
                       std::int64_t parts) {
  // Used for the exclusive end of each block: 10 columns cut into 4 end at 3, 5, 8 and 10, and the
  // last end is exactly `whole`.
  return (whole * part + parts - 1) / parts;
}

// `side` * `longest` / `longer`, rounded to the nearest, at least 1.
int shorterSide(std::int64_t side, std::int64_t longest, std::int64_t longer) {
  // Half of the divisor is added before dividing: 1000x335 with a longest side of 100 gives 68000
  // / 2000 = 34. The lower bound keeps a 5000x1 bitmap from getting a height of 0.
  return static_cast<int>(
      std::max<std::int64_t>(1, (2 * side * longest + longer) / (2 * longer)));
}

}  // namespace

void thumbnailSize(int width, int height, int longest, int& thumbWidth,
                   int& thumbHeight) {
  // A bitmap is never enlarged, so each block holds at least one column and one row and the mean
  // in endRow() never divides by 0.
  if (std::max(width, height) <= longest) {
    thumbWidth = width;
    thumbHeight = height;
  } else if (width >= height) {
    thumbWidth = longest;
    thumbHeight = shorterSide(height, longest, width);
  } else {
    thumbHeight = longest;
    thumbWidth = shorterSide(width, longest, height);
  }
}

// plan_ must stay declared before channels_, whose initializer reads plan_.colour; members are
// initialized in the order of their declaration.
ThumbnailSink::ThumbnailSink(kest::iface::zebi::BitmapType type, int width,
                             int height, int longest)
    : plan_(exportPlan(type, PictureFormat::kPng)),
      bytesPerPixel_(bitmapTypeRow(static_cast<int>(type))->bytesPerPixel),
      channels_(samplesPerPixel(plan_.colour)),
      width_(width),
      height_(height) {
  thumbnailSize(width, height, longest, thumbnail_.width, thumbnail_.height);
  thumbnail_.colour = plan_.colour;
  thumbnail_.preview = plan_.preview != PreviewConversion::kNone;
  thumbnail_.pixels.reserve(static_cast<std::size_t>(thumbnail_.width) *
                            static_cast<std::size_t>(thumbnail_.height) *
                            static_cast<std::size_t>(channels_));
  columnEnd_.resize(static_cast<std::size_t>(thumbnail_.width));
  for (int column = 0; column < thumbnail_.width; ++column) {
    columnEnd_[static_cast<std::size_t>(column)] =
        ceilShare(width_, column + 1, thumbnail_.width);
  }
  sums_.assign(static_cast<std::size_t>(thumbnail_.width) *
                   static_cast<std::size_t>(channels_),
               0);
  rowEnd_ = ceilShare(height_, 1, thumbnail_.height);
  if (thumbnail_.preview) {
    converted_.resize(kConvertRun * 3);
  }
}

void ThumbnailSink::write(const unsigned char* data, std::size_t size) {
  const std::size_t pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  // A pixel was split by the end of the last piece. With 3-byte pixels, a piece of 4 bytes leaves
  // 1 in partial_; the next piece gives up 2 bytes to complete that pixel before its own are
  // counted.
  if (partialBytes_ > 0) {
    const std::size_t taken =
        std::min(size, pixelBytes - static_cast<std::size_t>(partialBytes_));
    std::memcpy(partial_ + partialBytes_, data, taken);
    partialBytes_ += static_cast<int>(taken);
    data += taken;
    size -= taken;
    if (static_cast<std::size_t>(partialBytes_) < pixelBytes) {
      return;
    }
    // Must be cleared before the nested call, which would otherwise take the completed pixel for
    // the rest of a split one. That call gets exactly one pixel and so leaves nothing in partial_.
    partialBytes_ = 0;
    write(partial_, pixelBytes);
  }
  std::size_t pixels = size / pixelBytes;
  while (pixels > 0) {
    if (!thumbnail_.preview) {
      add(data, pixels);
      data += pixels * pixelBytes;
      break;
    }
    const std::size_t run = std::min(pixels, kConvertRun);
    plan_.convert(data, converted_.data(), run);
    add(converted_.data(), run);
    data += run * pixelBytes;
    pixels -= run;
  }
  const std::size_t rest = size % pixelBytes;
  std::memcpy(partial_, data, rest);
  partialBytes_ = static_cast<int>(rest);
}

void ThumbnailSink::add(const unsigned char* pixels, std::size_t count) {
  const std::size_t channels = static_cast<std::size_t>(channels_);
  while (count > 0) {
    // Checked before each run, so that surplus pixels throw instead of being summed into a
    // thumbnail row that does not exist.
    if (y_ >= height_) {
      throw CommandFailed("more pixel data than the bitmap takes");
    }
    // The pixels of this row that fall in the current block.
    const std::size_t run = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(count), columnEnd_[block_] - x_));
    std::uint64_t* const sum = sums_.data() + block_ * channels;
    if (channels == 1) {
      std::uint64_t gray = 0;
      for (std::size_t i = 0; i < run; ++i) {
        gray += pixels[i];
      }
      sum[0] += gray;
    } else {
      std::uint64_t red = 0;
      std::uint64_t green = 0;
      std::uint64_t blue = 0;
      for (std::size_t i = 0; i < run; ++i) {
        red += pixels[3 * i];
        green += pixels[3 * i + 1];
        blue += pixels[3 * i + 2];
      }
      sum[0] += red;
      sum[1] += green;
      sum[2] += blue;
    }
    pixels += run * channels;
    count -= run;
    x_ += static_cast<std::int64_t>(run);
    // A run is cut at the end of its block, so x_ meets columnEnd_ exactly and never steps over
    // it.
    if (x_ == columnEnd_[block_]) {
      ++block_;
      if (block_ == columnEnd_.size()) {
        endRow();
      }
    }
  }
}

void ThumbnailSink::endRow() {
  x_ = 0;
  block_ = 0;
  ++y_;
  // y_ now counts the finished rows, so it equals rowEnd_ just when the rows from rowStart_ to
  // rowEnd_ - 1 are all summed.
  if (y_ != rowEnd_) {
    return;
  }
  const std::int64_t rows = rowEnd_ - rowStart_;
  const std::size_t channels = static_cast<std::size_t>(channels_);
  std::int64_t columnStart = 0;
  for (std::size_t column = 0; column < columnEnd_.size(); ++column) {
    const std::uint64_t count =
        static_cast<std::uint64_t>((columnEnd_[column] - columnStart) * rows);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      std::uint64_t& sum = sums_[column * channels + channel];
      // Half the count is added to round the mean to the nearest: a sum of 10 over 4 pixels gives
      // 12 / 4 = 3.
      thumbnail_.pixels.push_back(
          static_cast<unsigned char>((sum + count / 2) / count));
      sum = 0;
    }
    columnStart = columnEnd_[column];
  }
  ++thumbRow_;
  rowStart_ = rowEnd_;
  // After the last thumbnail row this lies beyond height_, which does no harm because add() takes
  // no more rows.
  rowEnd_ = ceilShare(height_, thumbRow_ + 1, thumbnail_.height);
}

void ThumbnailSink::finish() {
  // A row left unfinished keeps y_ below height_, so x_ needs no check of its own.
  if (y_ != height_ || partialBytes_ != 0) {
    throw CommandFailed("less pixel data than the bitmap takes");
  }
}

}  // namespace zeb_tool
