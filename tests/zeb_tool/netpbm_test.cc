/*
 * Checks the Netpbm reader and writer against each other and against files spelled out by hand.
 * One test sends gray and colour pictures through the row writer to a scratch file, compares the
 * header and parses the file back. The others feed parseNetpbm() bytes from memory: awkward white
 * space, plain text samples, small maximum values and broken files. A failed parse must give a
 * reason and leave the caller's picture as it was.
 */
#include "pictures/netpbm/netpbm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pictures/netpbm/netpbm_picture.h"
#include "pictures/common/picture_codec.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

namespace zeb_tool {
namespace {

std::vector<unsigned char> bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// Every byte value, so that a sample that looks like white space or a line
// end in the raster is kept.
std::vector<unsigned char> allBytes(std::size_t count) {
  std::vector<unsigned char> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The cast wraps at 256, so longer rasters repeat the run from 0 to 255.
    samples[i] = static_cast<unsigned char>(i);
  }
  return samples;
}

TEST(NetpbmTest, WrittenPicturesAreReadBack) {
  zeb_test::ScratchDirectory scratch("zeb-netpbm");
  for (const int channels : {1, 3}) {
    Picture picture;
    picture.width = 16;
    picture.height = 16 * channels;
    picture.channels = channels;
    // The height grows with the channels, hence the square: gray needs 16 x 16 = 256 samples,
    // colour 16 x 48 x 3 = 2304.
    picture.samples =
        allBytes(static_cast<std::size_t>(256 * channels * channels));
    // Through the writer that export uses, a row at a time.
    PictureShape shape;
    shape.width = picture.width;
    shape.height = picture.height;
    shape.colour = channels == 1 ? PictureColour::kGray : PictureColour::kRgb;
    const std::string path =
        (scratch.path() / ("picture" + std::to_string(channels))).string();
    {
      // The inner block destroys the writer before the file is read back, and finish() comes
      // first, once all rows are handed over.
      std::unique_ptr<PictureWriter> writer = createNetpbmWriter(path, shape);
      for (int row = 0; row < picture.height; ++row) {
        writer->writeRows(
            picture.samples.data() + row * static_cast<int>(shape.rowBytes()),
            1);
      }
      writer->finish();
    }
    const std::vector<unsigned char> file =
        bytes(zeb_test::readWholeFile(path));
    const std::string header =
        channels == 1 ? "P5\n16 16\n255\n" : "P6\n16 48\n255\n";
    // Must stop the test if the file is too short, because the next check builds an iterator that
    // far into it.
    ASSERT_GE(file.size(), header.size());
    ASSERT_EQ(std::string(file.begin(),
                          file.begin() + static_cast<long>(header.size())),
              header);
    Picture read;
    std::string error;
    ASSERT_TRUE(parseNetpbm(file, read, error)) << error;
    EXPECT_EQ(read.width, picture.width);
    EXPECT_EQ(read.height, picture.height);
    EXPECT_EQ(read.channels, channels);
    EXPECT_EQ(read.samples, picture.samples);
  }
}

TEST(NetpbmTest, HeaderCommentsAndWhiteSpace) {
  // Comments, a tab and a carriage return with line feed may all separate the header's fields.
  // Exactly one white space byte ends the header after 255, so the line feed pushed next is
  // already the first sample.
  std::vector<unsigned char> file = bytes("P6 # rgb\n# size:\n2\t1\r\n255 ");
  // The raster starts with a byte that is white space and one that is '#'.
  for (const unsigned char sample : {'\n', '#', '\2', '\3', '\4', '\5'}) {
    file.push_back(sample);
  }
  Picture picture;
  std::string error;
  ASSERT_TRUE(parseNetpbm(file, picture, error)) << error;
  EXPECT_EQ(picture.width, 2);
  EXPECT_EQ(picture.height, 1);
  EXPECT_EQ(picture.channels, 3);
  EXPECT_EQ(picture.samples,
            (std::vector<unsigned char>{'\n', '#', 2, 3, 4, 5}));
}

TEST(NetpbmTest, PlainPicturesAndSmallMaximumsAreScaled) {
  Picture picture;
  std::string error;
  // With a maximum of 1, samples are stretched to the full byte range: 0 stays 0 and 1 becomes
  // 255.
  ASSERT_TRUE(parseNetpbm(bytes("P3\n2 1\n1\n0 1 0\n1 1 1\n"), picture, error))
      << error;
  EXPECT_EQ(picture.channels, 3);
  EXPECT_EQ(picture.samples,
            (std::vector<unsigned char>{0, 255, 0, 255, 255, 255}));
  // Parses into the same picture again, so the six colour samples from before must be replaced,
  // not added to. The middle value shows the rounding: 50 x 255 / 100 is 127.5 and becomes 128.
  ASSERT_TRUE(parseNetpbm(bytes("P2 3 1 100 0 50 100"), picture, error))
      << error;
  EXPECT_EQ(picture.samples, (std::vector<unsigned char>{0, 128, 255}));
}

TEST(NetpbmTest, RefusedPictures) {
  // The last row has no raster at all, yet the reason must be its size, so the dimensions are
  // judged before the data. A sample over the maximum is reported differently by format: raw P5
  // names the maximum, while plain P2 counts the samples read before it.
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {"", "not a Netpbm picture"},
      {"GIF89a", "not a Netpbm picture"},
      {"P1\n1 1\n1\n", "a PBM"},
      {"P4\n8 1\nx", "a PBM"},
      {"P7\nWIDTH 1\n", "a PAM"},
      {"P9\n", "not a Netpbm picture"},
      {"P5\n", "broken header"},
      {"P5\n2 x\n255\n", "broken header"},
      {"P5\n0 2\n255\n", "no pixels"},
      {"P5\n2 2\n0\n", "the maximum value is 0"},
      {"P5\n2 2\n65535\n", "16-bit samples (maximum value 65535)"},
      {"P5\n2 2\n255", "no white space after the maximum value"},
      {"P5\n2 2\n255\nabc", "the raster is cut short: 3 of 4 bytes"},
      {"P5\n1 1\n15\n\x10", "a sample is above the maximum value 15"},
      {"P2\n2 1\n255\n7", "the raster ends or breaks after 1 of 2 samples"},
      {"P2\n2 1\n15\n7 16", "the raster ends or breaks after 1 of 2 samples"},
      {"P6\n65536 65536\n255\n", "too large"},
  };
  for (const auto& c : cases) {
    Picture picture;
    // A marker that no row's header uses as its width, so a parser that writes to the result
    // before refusing the file is noticed.
    picture.width = 7;
    std::string error;
    EXPECT_FALSE(parseNetpbm(bytes(c.file), picture, error)) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos)
        << c.file << ": " << error;
    EXPECT_EQ(picture.width, 7) << "a refused picture changed the result";
  }
}

}  // namespace
}  // namespace zeb_tool
