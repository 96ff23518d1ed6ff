// export and import through every format this build has, for every type,
// on bitmaps of several blocks of rows.
#include "pictures/common/picture_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/memory_bytes.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "names/name_probe.h"
#include "pictures/common/picture_format.h"
#include "store/bitmap_data.h"
#include "store/store.h"
#include "support/scratch_directory.h"
#include "picture_test_data.h"

namespace zeb_tool {
namespace {

namespace zebi = kest::iface::zebi;

// A file extension with the format it selects; the extension builds the path, and the format
// decides through lossless() whether a type is tried.
struct Pair {
  const char* extension;
  PictureFormat format;
};

// Which types each format holds without loss.
bool lossless(PictureFormat format, zebi::BitmapType type) {
  // TIFF passes for every type. The other formats pass for all but Ycc and Cmyk, whose PNG is only
  // an RGB preview and which a PGM or PPM cannot hold, so neither could give the bytes back.
  return format == PictureFormat::kTiff ||
         (type != zebi::kBitmapTypeYcc && type != zebi::kBitmapTypeCmyk);
}

TEST(PictureTransferTest, ImportOfExportGivesBackEveryByte) {
  zeb_test::ScratchDirectory scratch("zeb-pictures");
  const std::string store = (scratch.path() / "store").string();
  const Pair pairs[] = {{"pgm", PictureFormat::kNetpbm},
                        {"png", PictureFormat::kPng},
                        {"tif", PictureFormat::kTiff}};
  // 1500 x 1 byte rows: two blocks of rows for the one-byte types, five for
  // c_cmyk; the last block is short.
  constexpr int kWidth = 1500;
  // One-byte types come to 1500 * 701 = 1,051,500 bytes and c_cmyk, at four bytes a pixel, to
  // 4,206,000. A smaller picture may fit in fewer blocks and no longer cross from one block to the
  // next.
  constexpr int kHeight = 701;
  // Goes up by two each pass: the source takes the odd id and the copy the even one. The store
  // directory lives through all passes, so ids must not repeat; the even id also names the picture
  // file and seeds the data.
  int bitmapId = 0;
  // Walks the types by number, so a type added within bitmapTypeCount() is tested without a change
  // here, and must survive every format that lossless() lets through.
  for (int type = 0; type < bitmapTypeCount(); ++type) {
    for (const Pair& pair : pairs) {
      const auto bitmapType = static_cast<zebi::BitmapType>(type);
      if (!lossless(pair.format, bitmapType)) {
        continue;
      }
      SCOPED_TRACE(std::string(pair.extension) + " of type " +
                   std::to_string(type));
      NameFields fields;
      fields.type = bitmapType;
      fields.pixelWidth = kWidth;
      fields.pixelHeight = kHeight;
      // The two resolutions differ, but only the sample bytes are compared at the end.
      fields.resolutionX = 600;
      fields.resolutionY = 300;
      fields.bitmapId = ++bitmapId;
      NameFields copy = fields;
      copy.bitmapId = ++bitmapId;
      const std::vector<unsigned char> data = randomData(
          static_cast<std::size_t>(pixelDataSize(bitmapType, kWidth, kHeight)),
          static_cast<unsigned>(bitmapId));
      const std::string path =
          (scratch.path() /
           ("picture" + std::to_string(bitmapId) + "." + pair.extension))
              .string();
      {
        // The inner block ends this Store before the next one opens the same directory, which also
        // asks for the exclusive lock.
        Store created(store, StoreCreation::kCreateWhenMissing,
                      StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
        // Both bitmaps are registered but only the source is filled, so the copy can get its
        // samples from nowhere but the import.
        created.storage().newBitmap(toBitmapInfo(fields));
        created.storage().newBitmap(toBitmapInfo(copy));
        fillBitmap(created, fields, data);
      }
      Store opened(store, StoreCreation::kMustExist,
                   StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
      exportPicture(opened, opened.require(fields.bitmapId), path);
      importPicture(opened, opened.require(copy.bitmapId), path);
      MatchingSink copied(data);
      // Reads the copy back through the sink, which holds it against the source's original bytes;
      // the exported file itself is not examined.
      copyBitmapTo(opened, opened.require(copy.bitmapId), copied);
      EXPECT_TRUE(copied.matches());
    }
  }
  // Fails if the loops ran no case at all, for example if bitmapTypeCount() were 0, which would
  // otherwise look like success.
  EXPECT_GT(bitmapId, 0);
}

// A row at the limit goes through PNG and TIFF (libpng's default limit of
// a million pixels a row is lifted), both ways.
TEST(PictureTransferTest, RowsAtTheCodecLimitGoThroughEveryFormat) {
  zeb_test::ScratchDirectory scratch("zeb-limit-rows");
  const std::string store = (scratch.path() / "store").string();
  NameFields fields;
  fields.type = zebi::kBitmapTypeGray;
  // Gray has one byte a pixel, so the width in pixels is also the row length in bytes, exactly the
  // longest that is allowed.
  fields.pixelWidth = static_cast<int>(kMaxCodecRowBytes);
  fields.pixelHeight = 2;
  fields.bitmapId = 1;
  NameFields copy = fields;
  copy.bitmapId = 2;
  const std::vector<unsigned char> data =
      randomData(static_cast<std::size_t>(kMaxCodecRowBytes) * 2, 7);
  {
    Store created(store, StoreCreation::kCreateWhenMissing,
                  StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
    created.storage().newBitmap(toBitmapInfo(fields));
    created.storage().newBitmap(toBitmapInfo(copy));
    fillBitmap(created, fields, data);
  }
  Store opened(store, StoreCreation::kMustExist, StoreLock::Mode::kExclusive,
               Recovery::kWhenRequired);
  // Netpbm is not in this list; the next test sends it rows that are longer still.
  for (const char* extension : {"png", "tif"}) {
    SCOPED_TRACE(extension);
    const std::string path =
        (scratch.path() / ("wide." + std::string(extension))).string();
    exportPicture(opened, opened.require(fields.bitmapId), path);
    importPicture(opened, opened.require(copy.bitmapId), path);
    MatchingSink copied(data);
    copyBitmapTo(opened, opened.require(copy.bitmapId), copied);
    EXPECT_TRUE(copied.matches());
  }
}

// A row longer than the PNG and TIFF libraries are given is refused before
// the picture is made; PGM takes the same row in pieces, byte for byte.
TEST(PictureTransferTest, RowsBeyondTheCodecLimitGoOnlyToNetpbm) {
  zeb_test::ScratchDirectory scratch("zeb-long-rows");
  const std::string store = (scratch.path() / "store").string();
  const struct {
    zebi::BitmapType type;
    // For three samples a pixel, dividing by 3 and adding one pixel always passes the limit: were
    // it 99, the width would be 34 and the row 102 bytes, 3 too many.
    int width;  // a picture row of kMaxCodecRowBytes + 1 or + 3
    const char* suffix;
  } cases[] = {
      {zebi::kBitmapTypeGray, static_cast<int>(kMaxCodecRowBytes) + 1,
       "; a PGM or PPM takes rows of any length"},
      {zebi::kBitmapTypeRgb, static_cast<int>(kMaxCodecRowBytes / 3) + 1,
       "; a PGM or PPM takes rows of any length"},
      {zebi::kBitmapTypeCmyk, static_cast<int>(kMaxCodecRowBytes / 3) + 1, ""},
  };
  int bitmapId = 0;
  for (const auto& c : cases) {
    NameFields fields;
    fields.type = c.type;
    fields.pixelWidth = c.width;
    fields.pixelHeight = 2;
    fields.bitmapId = ++bitmapId;
    SCOPED_TRACE(describeType(c.type));
    const std::vector<unsigned char> data =
        randomData(static_cast<std::size_t>(pixelDataSize(c.type, c.width, 2)),
                   static_cast<unsigned>(c.width));
    {
      Store created(store, StoreCreation::kCreateWhenMissing,
                    StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
      created.storage().newBitmap(toBitmapInfo(fields));
      fillBitmap(created, fields, data);
    }
    // A shared lock is enough, as this test only exports from here on.
    Store opened(store, StoreCreation::kMustExist, StoreLock::Mode::kShared,
                 Recovery::kWhenRequired);
    // Samples a pixel in the exported picture, not in the bitmap: Cmyk counts 3 here because its
    // PNG is an RGB preview.
    const int samples = c.type == zebi::kBitmapTypeGray ? 1 : 3;
    for (const char* extension : {"png", "tif"}) {
      const std::string path =
          (scratch.path() / ("long." + std::string(extension))).string();
      const bool png = std::string(extension) == "png";
      const std::string format = png ? "PNG" : "TIFF";
      // A CMYK TIFF keeps its four channels; the PNG is an RGB preview.
      const int pictureSamples =
          !png && c.type == zebi::kBitmapTypeCmyk ? 4 : samples;
      // The width is widened to size_t before it is multiplied, so the expected row length is not
      // worked out in int.
      const std::string message =
          "a " + format + " row of bitmap " + std::to_string(bitmapId) +
          " would be " +
          std::to_string(static_cast<std::size_t>(c.width) * pictureSamples) +
          " bytes, and " + format + " export takes rows of at most " +
          std::to_string(kMaxCodecRowBytes) +
          " bytes (its library holds whole rows in memory)" + c.suffix;
      // Step 0 asks planExport alone, which gets no store; step 1 runs the whole export. Both must
      // refuse with the same text.
      for (int step = 0; step < 2; ++step) {
        try {
          if (step == 0) {
            planExport(fields, path);
          } else {
            exportPicture(opened, opened.require(fields.bitmapId), path);
          }
          ADD_FAILURE() << extension << ": a row beyond the limit was taken";
        } catch (const CommandFailed& error) {
          EXPECT_EQ(std::string(error.what()), message);
        }
        // Checked after each step, so a file left by the plan could not be mistaken for one left
        // by the export.
        EXPECT_FALSE(std::filesystem::exists(path)) << extension;
      }
    }
    if (c.type == zebi::kBitmapTypeCmyk) {
      continue;
    }
    const std::string path = (scratch.path() / "long.pnm").string();
    exportPicture(opened, opened.require(fields.bitmapId), path);
    // Binary mode matters on Windows, where text mode would change line ends and so the byte
    // count.
    std::ifstream picture(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(picture)),
                            std::istreambuf_iterator<char>());
    const std::string header = std::string(samples == 1 ? "P5" : "P6") + "\n" +
                               std::to_string(c.width) + " 2\n255\n";
    // An ASSERT, because the comparisons below rely on the size: compare() throws when its start
    // lies past the end of a shorter file.
    ASSERT_EQ(bytes.size(), header.size() + data.size());
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both huge strings.
    EXPECT_TRUE(bytes.compare(header.size(), std::string::npos,
                              std::string(data.begin(), data.end())) == 0);
  }
}

TEST(PictureTransferTest, FormatsByExtension) {
  const struct {
    const char* path;
    PictureFormat format;
  } cases[] = {
      {"a.pgm", PictureFormat::kNetpbm},
      {"a.PPM", PictureFormat::kNetpbm},
      {"dir.png/a.pnm", PictureFormat::kNetpbm},
      {"-", PictureFormat::kNetpbm},
      {"a", PictureFormat::kNetpbm},
      {"dir.png/a", PictureFormat::kNetpbm},
      {"a.png", PictureFormat::kPng},
      {"a.Png", PictureFormat::kPng},
      {"a.tif", PictureFormat::kTiff},
      {"A.TIFF", PictureFormat::kTiff},
  };
  // Case is ignored, and only the file name counts: "dir.png/a" has no extension of its own, so it
  // is Netpbm, as is "-".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pictureFormatOf(c.path), c.format);
  }
  // The last extension decides, so "a.png.bak" is refused despite the ".png" in it.
  for (const char* path : {"a.jpg", "a.pam", "a.pbm", "a.png.bak"}) {
    SCOPED_TRACE(path);
    try {
      pictureFormatOf(path);
      ADD_FAILURE() << "an unknown extension was taken";
    } catch (const PictureError& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot tell the picture format of '" + std::string(path) +
                    "' from its extension: give .pgm, .ppm, .pnm, .png, .tif "
                    "or .tiff");
    }
  }
}

// Both builds have every format: the Windows build cross-builds libpng and
// libtiff.
TEST(PictureTransferTest, NoFormatIsLacked) { EXPECT_EQ(lackedFormats(), ""); }

}  // namespace
}  // namespace zeb_tool
