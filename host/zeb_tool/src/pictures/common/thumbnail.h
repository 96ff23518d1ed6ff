// A small picture of a bitmap, made as its pixel data streams past. Each
// pixel of the thumbnail is the mean of the block of bitmap pixels it
// covers (an area average over whole pixels: the bitmap's columns and rows
// are cut into as even blocks as whole pixels allow), so that a bitmap of
// any size costs the thumbnail and one row of sums. ycc and c_cmyk pixels
// are averaged in their RGB preview colours, as their PNG export shows them.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_THUMBNAIL_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_THUMBNAIL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_stream.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "pictures/common/picture_codec.h"
#include "pictures/common/picture_plan.h"

namespace zeb_tool {

// The largest --size a thumbnail takes, so that one costs at most 3 MiB.
inline constexpr int kMaxThumbnailSide = 1024;

struct Thumbnail {
  int width = 0;
  int height = 0;
  PictureColour colour = PictureColour::kGray;  // gray or RGB
  bool preview = false;  // the colours are an RGB preview of other samples
  std::vector<unsigned char> pixels;  // rows from the top, interleaved
};

// The thumbnail's width and height for a bitmap of `width` x `height`
// (both above 0): the longer side `longest`, the other in proportion,
// rounded, at least 1; the bitmap's own size when it is no larger.
void thumbnailSize(int width, int height, int longest, int& thumbWidth,
                   int& thumbHeight);

// Takes a bitmap's pixel data, rows from the top, in pieces of any size.
class ThumbnailSink : public ByteSink {
 public:
  // `type` must be in the type table, `width` and `height` above 0 and
  // `longest` from 1 to kMaxThumbnailSide.
  ThumbnailSink(kest::iface::zebi::BitmapType type, int width, int height,
                int longest);

  void write(const unsigned char* data, std::size_t size) override;
  // Throws CommandFailed unless exactly the bitmap's bytes came.
  void finish() override;

  // The picture, once finish() has passed.
  const Thumbnail& thumbnail() const { return thumbnail_; }

 private:
  // `count` whole pixels in the thumbnail's colour.
  void add(const unsigned char* pixels, std::size_t count);
  void endRow();

  PicturePlan plan_;
  int bytesPerPixel_;
  int channels_;
  std::int64_t width_;
  std::int64_t height_;
  Thumbnail thumbnail_;
  // The bitmap column that ends each thumbnail column's block.
  std::vector<std::int64_t> columnEnd_;
  std::vector<std::uint64_t> sums_;  // a thumbnail row's, per channel
  std::int64_t x_ = 0;               // the next pixel's column
  std::size_t block_ = 0;            // its thumbnail column
  std::int64_t y_ = 0;               // its row
  int thumbRow_ = 0;                 // the thumbnail row being summed
  std::int64_t rowStart_ = 0;        // the bitmap row that began it
  std::int64_t rowEnd_ = 0;          // and the one that ends it
  unsigned char partial_[4] = {};    // a pixel split between two pieces
  int partialBytes_ = 0;
  std::vector<unsigned char> converted_;  // preview colours of a run
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_THUMBNAIL_H_
