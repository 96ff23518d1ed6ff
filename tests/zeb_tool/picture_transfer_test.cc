// export and import through every format this build has, for every type,
// on bitmaps of several blocks of rows.
#include "pictures/picture_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/memory_bytes.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "names/name_probe.h"
#include "pictures/picture_format.h"
#include "store/bitmap_data.h"
#include "store/store.h"
#include "support/scratch_directory.h"

namespace zeb_tool {
namespace {

namespace zebi = kest::iface::zebi;

struct Pair {
  const char* extension;
  PictureFormat format;
};

// Which types each format holds without loss.
bool lossless(PictureFormat format, zebi::BitmapType type) {
  return format == PictureFormat::kTiff ||
         (type != zebi::kBitmapTypeYcc && type != zebi::kBitmapTypeCmyk);
}

bool inThisBuild(PictureFormat format) {
#if defined(_WIN32)
  return format == PictureFormat::kNetpbm;
#else
  (void)format;
  return true;
#endif
}

std::vector<unsigned char> randomData(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> data(size);
  for (unsigned char& byte : data) {
    byte = static_cast<unsigned char>(random());
  }
  return data;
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
  constexpr int kHeight = 701;
  int bitmapId = 0;
  for (int type = 0; type < bitmapTypeCount(); ++type) {
    for (const Pair& pair : pairs) {
      const auto bitmapType = static_cast<zebi::BitmapType>(type);
      if (!lossless(pair.format, bitmapType) || !inThisBuild(pair.format)) {
        continue;
      }
      SCOPED_TRACE(std::string(pair.extension) + " of type " + std::to_string(type));
      NameFields fields;
      fields.type = bitmapType;
      fields.pixelWidth = kWidth;
      fields.pixelHeight = kHeight;
      fields.resolutionX = 600;
      fields.resolutionY = 300;
      fields.bitmapId = ++bitmapId;
      NameFields copy = fields;
      copy.bitmapId = ++bitmapId;
      const std::vector<unsigned char> data = randomData(
          static_cast<std::size_t>(pixelDataSize(bitmapType, kWidth, kHeight)),
          static_cast<unsigned>(bitmapId));
      const std::string path =
          (scratch.path() / ("picture" + std::to_string(bitmapId) + "." + pair.extension))
              .string();
      {
        Store created(store, true, StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
        created.storage().newBitmap(toBitmapInfo(fields));
        created.storage().newBitmap(toBitmapInfo(copy));
        const std::string name = libraryNameOf(fields);
        MemorySource source(data, "the data");
        writeBitmapFrom(created, StoredBitmap{0, name, fields}, source);
      }
      Store opened(store, false, StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
      exportPicture(opened, opened.require(fields.bitmapId), path);
      importPicture(opened, opened.require(copy.bitmapId), path);
      MatchingSink copied(data);
      copyBitmapTo(opened, opened.require(copy.bitmapId), copied);
      EXPECT_TRUE(copied.matches());
    }
  }
  EXPECT_GT(bitmapId, 0);
}

TEST(PictureTransferTest, FormatsByExtension) {
  const struct {
    const char* path;
    PictureFormat format;
  } cases[] = {
      {"a.pgm", PictureFormat::kNetpbm}, {"a.PPM", PictureFormat::kNetpbm},
      {"dir.png/a.pnm", PictureFormat::kNetpbm}, {"-", PictureFormat::kNetpbm},
      {"a", PictureFormat::kNetpbm},     {"dir.png/a", PictureFormat::kNetpbm},
      {"a.png", PictureFormat::kPng},    {"a.Png", PictureFormat::kPng},
      {"a.tif", PictureFormat::kTiff},   {"A.TIFF", PictureFormat::kTiff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (inThisBuild(c.format)) {
      EXPECT_EQ(pictureFormatOf(c.path), c.format);
      continue;
    }
    // The one test of the build's own message for what it lacks.
    try {
      pictureFormatOf(c.path);
      ADD_FAILURE() << "a format this build lacks was taken";
    } catch (const PictureError& error) {
      EXPECT_EQ(std::string(error.what()),
                "'" + std::string(c.path) + "' is a " + formatName(c.format) +
                    " picture, and this build of zeb lacks PNG and TIFF (it was built "
                    "without libpng and libtiff); it has PGM and PPM");
    }
  }
  for (const char* path : {"a.jpg", "a.pam", "a.png.bak"}) {
    SCOPED_TRACE(path);
    try {
      pictureFormatOf(path);
      ADD_FAILURE() << "an unknown extension was taken";
    } catch (const PictureError& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot tell the picture format of '" + std::string(path) +
                    "' from its extension: give .pgm, .ppm, .png, .tif or .tiff");
    }
  }
}

TEST(PictureTransferTest, LackedFormatsAreNamed) {
#if defined(_WIN32)
  EXPECT_EQ(lackedFormats(),
            "this build of zeb lacks PNG and TIFF (it was built without libpng and "
            "libtiff); it has PGM and PPM");
#else
  EXPECT_EQ(lackedFormats(), "");
#endif
}

}  // namespace
}  // namespace zeb_tool
