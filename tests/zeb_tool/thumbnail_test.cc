// Thumbnails: their size, the area average of the pixels they cover, pixel
// data in pieces of any size, the previews' colours, and their PNG.
#include "pictures/common/thumbnail.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "pictures/common/picture_format.h"
#include "pictures/common/preview_colours.h"
#include "pictures/png/thumbnail_png.h"
#include "support/scratch_directory.h"

namespace zeb_tool {
namespace {

namespace zebi = kest::iface::zebi;

using Bytes = std::vector<unsigned char>;

// The thumbnail of `data`, handed over `piece` bytes at a time.
Thumbnail thumbnailOf(zebi::BitmapType type, int width, int height, int longest,
                      const Bytes& data, std::size_t piece) {
  // The sink must know the bitmap's type and full size before the first byte, since it takes raw
  // pixel data with no header and holds its length against them.
  ThumbnailSink sink(type, width, height, longest);
  // `piece` must be above zero, or `at` would stand still and the loop would not end. Empty data
  // makes no call of `write` at all.
  for (std::size_t at = 0; at < data.size(); at += piece) {
    // The last piece is cut to what is left: 10 bytes in pieces of 4 go over as 4, 4 and 2.
    sink.write(data.data() + at, std::min(piece, data.size() - at));
  }
  // Data that is too short is reported here by an exception, so no thumbnail of half a picture
  // gets back to the caller.
  sink.finish();
  return sink.thumbnail();
}

TEST(ThumbnailTest, SizeKeepsTheShapeAndNeverGrows) {
  // The longer side is brought down to `longest` and the other follows in proportion: 300x100 at
  // 160 gives 100 * 160 / 300 = 53.3, so 53. A side that would come to nothing stays at 1, as in
  // 100000x1. The last row has a product, 2147483647 * 1024, that does not fit in 32 bits.
  const struct {
    int width, height, longest, thumbWidth, thumbHeight;
  } cases[] = {
      {64, 48, 160, 64, 48},
      {300, 100, 160, 160, 53},
      {100, 300, 160, 53, 160},
      {160, 160, 160, 160, 160},
      {161, 161, 160, 160, 160},
      {100000, 1, 160, 160, 1},
      {1, 100000, 16, 1, 16},
      {3, 2, 2, 2, 1},
      {2147483647, 2147483647, 1024, 1024, 1024},
  };
  for (const auto& c : cases) {
    // Zero is no valid side, so a size left unset by the call fails the checks below.
    int width = 0;
    int height = 0;
    thumbnailSize(c.width, c.height, c.longest, width, height);
    EXPECT_EQ(width, c.thumbWidth) << c.width << "x" << c.height;
    EXPECT_EQ(height, c.thumbHeight) << c.width << "x" << c.height;
  }
}

TEST(ThumbnailTest, EachPixelIsTheMeanOfItsBlock) {
  // In the first row the left block takes two pixels from both rows: (10 + 20 + 50 + 60) / 4 = 35,
  // and the right one (30 + 40 + 70 + 80) / 4 = 55. The half is (1 + 2) / 2 = 1.5, which gives 2.
  const struct {
    const char* what;
    int width, height, longest;
    Bytes data;
    int thumbWidth, thumbHeight;
    Bytes pixels;
  } cases[] = {
      {"2x2 blocks", 4, 2, 2, {10, 20, 30, 40, 50, 60, 70, 80}, 2, 1, {35, 55}},
      // Five columns into two: blocks of three and two.
      {"uneven columns", 5, 1, 2, {0, 3, 6, 100, 200}, 2, 1, {3, 150}},
      // Five rows into two, likewise.
      {"uneven rows", 1, 5, 2, {0, 3, 6, 100, 200}, 1, 2, {3, 150}},
      {"a half rounds up", 2, 1, 1, {1, 2}, 1, 1, {2}},
      {"no smaller: as it is", 3, 1, 4, {7, 8, 9}, 3, 1, {7, 8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Thumbnail thumbnail = thumbnailOf(zebi::kBitmapTypeGray, c.width,
                                            c.height, c.longest, c.data, 1024);
    EXPECT_EQ(thumbnail.width, c.thumbWidth);
    EXPECT_EQ(thumbnail.height, c.thumbHeight);
    EXPECT_EQ(thumbnail.colour, PictureColour::kGray);
    EXPECT_EQ(thumbnail.pixels, c.pixels);
  }
}

TEST(ThumbnailTest, PiecesOfAnySizeGiveThePictureOfTheWhole) {
  // rgb, c_cmyk and ycc pixels of 3 and 4 bytes, split between pieces.
  const zebi::BitmapType types[] = {zebi::kBitmapTypeRgb, zebi::kBitmapTypeCmyk,
                                    zebi::kBitmapTypeYcc, zebi::kBitmapTypeMll};
  for (const zebi::BitmapType type : types) {
    const int bytes = type == zebi::kBitmapTypeCmyk  ? 4
                      : type == zebi::kBitmapTypeMll ? 1
                                                     : 3;
    Bytes data(static_cast<std::size_t>(37 * 23 * bytes));
    for (std::size_t i = 0; i < data.size(); ++i) {
      // The `i / 5` part keeps the values from repeating every 256 bytes: byte 0 is 0 and byte 256
      // is 51. Data put in the wrong place thus tends to show in the means.
      data[i] = static_cast<unsigned char>(i * 7 + i / 5);
    }
    const Thumbnail whole = thumbnailOf(type, 37, 23, 10, data, data.size());
    // Pieces of 5 bytes end inside pixels of 3 and of 4 bytes; 111 is exactly one row of 37
    // three-byte pixels, but ends inside a cmyk pixel; 4096 is more than the largest data here,
    // 3404 bytes, so it goes over in one call.
    for (const std::size_t piece : {1, 2, 5, 111, 4096}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(type)) + " in pieces of " +
                   std::to_string(piece));
      const Thumbnail pieces = thumbnailOf(type, 37, 23, 10, data, piece);
      EXPECT_EQ(pieces.pixels, whole.pixels);
    }
    EXPECT_EQ(whole.width, 10);
    // 23 * 10 / 37 is 6.2, so 6 rows.
    EXPECT_EQ(whole.height, 6);
    // 10 * 6 pixels make 60 bytes for the one-byte type and 180 for the others. Cmyk goes in with
    // four bytes a pixel and comes out with three, as RGB.
    EXPECT_EQ(whole.pixels.size(), bytes == 1 ? 60U : 180U);
  }
}

TEST(ThumbnailTest, PreviewTypesShowTheirExportColours) {
  const struct {
    zebi::BitmapType type;
    Bytes pixel;
    void (*convert)(const unsigned char*, unsigned char*, std::size_t);
  } cases[] = {
      {zebi::kBitmapTypeYcc, {100, 90, 200}, yccToRgb},
      {zebi::kBitmapTypeCmyk, {10, 200, 30, 20}, cmykToRgb},
  };
  for (const auto& c : cases) {
    Bytes data;
    // With one colour throughout, the mean of a block is that colour, so the expected value is the
    // same whether pixels are converted before or after averaging.
    for (int i = 0; i < 40 * 30; ++i) {
      data.insert(data.end(), c.pixel.begin(), c.pixel.end());
    }
    const Thumbnail thumbnail = thumbnailOf(c.type, 40, 30, 8, data, 333);
    Bytes rgb(3);
    c.convert(c.pixel.data(), rgb.data(), 1);
    EXPECT_TRUE(thumbnail.preview);
    EXPECT_EQ(thumbnail.colour, PictureColour::kRgb);
    // 40x30 at 8 gives 8x6 pixels of three bytes. This is an ASSERT because the loop below reads
    // the pixels by index.
    ASSERT_EQ(thumbnail.pixels.size(), 8U * 6U * 3U);
    for (std::size_t i = 0; i < thumbnail.pixels.size(); ++i) {
      EXPECT_EQ(thumbnail.pixels[i], rgb[i % 3]) << i;
    }
  }
}

TEST(ThumbnailTest, DataOfAnotherSizeIsRefused) {
  const Bytes five(5, 1);
  // A 2x2 gray bitmap takes 4 bytes, so the fifth is one too many, and `write` itself must throw
  // without waiting for `finish`.
  ThumbnailSink longer(zebi::kBitmapTypeGray, 2, 2, 160);
  try {
    longer.write(five.data(), five.size());
    // FAIL records the failure and returns from the test; it does not end up in the catch below.
    FAIL() << "more data than the bitmap takes passed";
  } catch (const CommandFailed& error) {
    EXPECT_STREQ(error.what(), "more pixel data than the bitmap takes");
  }
  // Nothing at all, and 3 of the 6 bytes: the latter is a whole pixel and a whole row, so ending
  // on a row's edge is not enough.
  for (const std::size_t size : {0, 3}) {
    ThumbnailSink shorter(zebi::kBitmapTypeRgb, 1, 2, 160);
    // This stays outside the try: a short write is no error yet, as more could follow, and only
    // `finish` can tell that data is missing.
    shorter.write(five.data(), size);
    try {
      shorter.finish();
      FAIL() << size << " bytes of 6 passed";
    } catch (const CommandFailed& error) {
      EXPECT_STREQ(error.what(), "less pixel data than the bitmap takes");
    }
  }
}

// The PNG, read back by the tool's own PNG reader, holds the thumbnail.
TEST(ThumbnailTest, PngHoldsThePixels) {
  zeb_test::ScratchDirectory scratch("zeb-thumbnail");
  const struct {
    zebi::BitmapType type;
    int bytes;
  } cases[] = {{zebi::kBitmapTypeGray, 1},
               {zebi::kBitmapTypeRgb, 3},
               {zebi::kBitmapTypeYcc, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Bytes data(static_cast<std::size_t>(19 * 7 * c.bytes));
    for (std::size_t i = 0; i < data.size(); ++i) {
      data[i] = static_cast<unsigned char>(i * 13);
    }
    // `longest` equals the width, so nothing is scaled and the PNG is checked at the bitmap's full
    // 19x7.
    const Thumbnail thumbnail = thumbnailOf(c.type, 19, 7, 19, data, 64);
    const std::string png = thumbnailPng(thumbnail);
    EXPECT_EQ(thumbnailPng(thumbnail), png) << "the same bytes each time";
    const std::string path = (scratch.path() / "thumbnail.png").string();
    // Binary mode matters on Windows, where text mode would add a byte before each newline byte of
    // the PNG.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(png.data(), 1, png.size(), file), png.size());
    // The close comes before the reader opens the path, since bytes may still sit in the stream's
    // buffer; a failure to write them shows up here.
    ASSERT_EQ(std::fclose(file), 0);
    const auto reader = openPictureReader(PictureFormat::kPng, path, 0);
    EXPECT_EQ(reader->shape().width, 19);
    EXPECT_EQ(reader->shape().height, 7);
    EXPECT_EQ(reader->shape().colour, thumbnail.colour);
    Bytes back(thumbnail.pixels.size());
    reader->readSamples(back.data(), back.size());
    reader->finish();
    EXPECT_EQ(back, thumbnail.pixels);
  }
}

}  // namespace
}  // namespace zeb_tool
