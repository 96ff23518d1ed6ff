// The pictures' threads: TIFF strips and PNG image data deflated several
// pieces at once, and the second inflate of a PNG's image data (its zlib
// check) beside libpng. The
// suite's name puts it in the ThreadSanitizer leg.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/memory_bytes.h"
#include "names/name_check.h"
#include "pictures/common/picture_format.h"
#include "pictures/common/picture_transfer.h"
#include "store/bitmap_data.h"
#include "store/store.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "picture_test_data.h"

namespace zeb_tool {
namespace {

namespace zebi = kest::iface::zebi;

// A store of two bitmaps of one shape: the first filled with `data`, the
// second unwritten, for the picture of the first to go into.
class TwoBitmaps {
 public:
  TwoBitmaps(const char* name, zebi::BitmapType type, int width, int height,
             const std::vector<unsigned char>& data)
      : scratch_(name), directory_((scratch_.path() / "store").string()) {
    NameFields fields;
    fields.type = type;
    fields.pixelWidth = width;
    fields.pixelHeight = height;
    fields.bitmapId = 1;
    NameFields copy = fields;
    copy.bitmapId = 2;
    {
      Store created(directory_, StoreCreation::kCreateWhenMissing,
                    StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
      created.storage().newBitmap(toBitmapInfo(fields));
      created.storage().newBitmap(toBitmapInfo(copy));
      fillBitmap(created, fields, data);
    }
    store_ = std::make_unique<Store>(directory_, StoreCreation::kMustExist,
                                     StoreLock::Mode::kExclusive,
                                     Recovery::kWhenRequired);
  }

  std::string pathOf(const std::string& name) const {
    return scratch_.pathOf(name);
  }
  void exportFirst(const std::string& path) {
    exportPicture(*store_, store_->require(1), path);
  }
  // Empty when it imported; the message otherwise.
  std::string importSecond(const std::string& path) {
    try {
      importPicture(*store_, store_->require(2), path);
    } catch (const CommandFailed& failure) {
      return failure.what();
    }
    return "";
  }
  bool secondMatches(const std::vector<unsigned char>& data) {
    MatchingSink copied(data);
    copyBitmapTo(*store_, store_->require(2), copied);
    return copied.matches();
  }
  DataState secondState() const {
    return checkData(*store_, store_->require(2)).state;
  }

 private:
  zeb_test::ScratchDirectory scratch_;
  std::string directory_;
  std::unique_ptr<Store> store_;
};

// TIFF strips and PNG image data are compressed on several threads at
// once: the file must not depend on how they ran, and imports whole.
TEST(PictureConcurrencyTest, AnExportGivesTheSameBytesEveryTime) {
  constexpr int kWidth = 1000;
  constexpr int kHeight = 1501;  // TIFF: 87 rows a strip, 18 strips, the
                                 // last short; PNG: 18 segments of 256 KiB
  const std::vector<unsigned char> data =
      randomData(std::size_t{kWidth} * kHeight * 3, 3);
  TwoBitmaps store("zeb-same-picture", zebi::kBitmapTypeRgb, kWidth, kHeight,
                   data);
  for (const char* name : {"same.tif", "same.png"}) {
    SCOPED_TRACE(name);
    const std::string path = store.pathOf(name);
    if (!inThisBuild(path)) {
      continue;
    }
    std::string first;
    for (int run = 0; run < 4; ++run) {
      store.exportFirst(path);
      const std::string bytes = zeb_test::readWholeFile(path);
      if (run == 0) {
        first = bytes;
      } else {
        EXPECT_TRUE(bytes == first) << "run " << run;
      }
    }
    EXPECT_EQ(store.importSecond(path), "");
    EXPECT_TRUE(store.secondMatches(data));
  }
}

// CRC-32 as PNG chunks carry it.
std::uint32_t crc32Of(const std::string& bytes, std::size_t from,
                      std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = from; i < from + size; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
  }
  return ~crc;
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
  }
}

// Where each IDAT chunk of a PNG starts (its length field).
std::vector<std::size_t> idatChunks(const std::string& png) {
  std::vector<std::size_t> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();
       at += 12 + bigEndian(png, at)) {
    if (png.compare(at + 4, 4, "IDAT") == 0) {
      chunks.push_back(at);
    }
  }
  return chunks;
}

// Random samples hardly deflate: a PNG of several IDAT chunks of 256 KiB,
// more image data than the zlib check holds in flight at once, so that
// libpng's side waits on the check's.
class PngCheckConcurrencyTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1200;
  static constexpr int kHeight = 1000;

  PngCheckConcurrencyTest()
      : data_(randomData(std::size_t{kWidth} * kHeight, 11)),
        store_("zeb-png-check", zebi::kBitmapTypeGray, kWidth, kHeight, data_),
        path_(store_.pathOf("check.png")) {}

  // The exported picture, or empty in a build without PNG.
  std::string exported() {
    if (!inThisBuild(path_)) {
      return "";
    }
    store_.exportFirst(path_);
    return zeb_test::readWholeFile(path_);
  }

  // The chunk at `at` given its CRC again, after a change to its data.
  static void sealChunk(std::string& png, std::size_t at) {
    const std::uint32_t size = bigEndian(png, at);
    putBigEndian(png, at + 8 + size, crc32Of(png, at + 4, 4 + size));
  }

  std::vector<unsigned char> data_;
  TwoBitmaps store_;
  std::string path_;
};

TEST_F(PngCheckConcurrencyTest, ImageDataOfManyBlocksImportsWhole) {
  const std::string png = exported();
  if (png.empty()) {
    return;
  }
  ASSERT_GE(idatChunks(png).size(), 5U);
  EXPECT_EQ(store_.importSecond(path_), "");
  EXPECT_TRUE(store_.secondMatches(data_));
}

// The Adler-32 at the very end of the image data, after every block went
// through the check: the bitmap is already past its first piece.
TEST_F(PngCheckConcurrencyTest, AnAdlerThatDoesNotMatchAtTheEndIsRefused) {
  std::string png = exported();
  if (png.empty()) {
    return;
  }
  const std::size_t last = idatChunks(png).back();
  const std::size_t lastByte = last + 8 + bigEndian(png, last) - 1;
  png[lastByte] = static_cast<char>(png[lastByte] ^ 0x01);
  sealChunk(png, last);
  ASSERT_TRUE(zeb_test::writeWholeFile(path_, png));
  const std::string message = store_.importSecond(path_);
  EXPECT_NE(message.find("incorrect data check"), std::string::npos) << message;
  EXPECT_EQ(store_.secondState(), DataState::kIncomplete);
}

// libpng fails with blocks still in the check's hands: the check stops,
// and the bitmap is untouched, as the damage is in its first piece.
TEST_F(PngCheckConcurrencyTest, ADamagedChunkInTheMiddleStopsTheCheckToo) {
  std::string png = exported();
  if (png.empty()) {
    return;
  }
  const std::size_t third = idatChunks(png).at(2);
  const std::size_t crc = third + 8 + bigEndian(png, third);
  png[crc] = static_cast<char>(png[crc] ^ 0x01);
  ASSERT_TRUE(zeb_test::writeWholeFile(path_, png));
  EXPECT_EQ(store_.importSecond(path_),
            "cannot import '" + path_ + "': IDAT: CRC error");
  EXPECT_EQ(store_.secondState(), DataState::kNotWritten);
}

}  // namespace
}  // namespace zeb_tool
