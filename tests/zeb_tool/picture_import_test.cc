// import of the pictures users' tools write (made by ImageMagick, vips and
// by hand: tests/zeb_tool/make_import_pictures.py made them, and the picture
// fuzzer starts from them), of damaged ones, and from pipes and FIFOs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/errors.h"
#include "base/memory_bytes.h"
#include "cli/cli.h"
#include "commands/commands.h"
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

namespace fs = std::filesystem;
namespace zebi = kest::iface::zebi;

std::string picturePath(const std::string& name) {
  return std::string(ZEB_IMPORT_PICTURES) + "/" + name;
}

// The last `size` bytes of a file: the raster of a binary PGM or PPM.
std::string rasterOf(const std::string& name, std::size_t size) {
  const std::string whole = zeb_test::readWholeFile(picturePath(name));
  return whole.size() < size ? std::string()
                             : whole.substr(whole.size() - size);
}

// A store of one bitmap, unwritten.
// Keeps what comes, for a look at a bitmap's whole data.
struct StringSink : ByteSink {
  std::string bytes;
  void write(const unsigned char* data, std::size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
  }
  void finish() override {}
};

class ImportStore {
 public:
  ImportStore(zebi::BitmapType type, int width, int height)
      : scratch_("zeb-import"),
        directory_((scratch_.path() / "store").string()) {
    fields_.bitmapId = 1;
    fields_.type = type;
    fields_.pixelWidth = width;
    fields_.pixelHeight = height;
    {
      Store created(directory_, StoreCreation::kCreateWhenMissing,
                    StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
      created.storage().newBitmap(toBitmapInfo(fields_));
    }
    store_ = std::make_unique<Store>(directory_, StoreCreation::kMustExist,
                                     StoreLock::Mode::kExclusive,
                                     Recovery::kWhenRequired);
  }

  // Empty when it imported; the message otherwise.
  std::string import(const std::string& path, int page = 0) {
    try {
      importPicture(*store_, bitmap(), path, page);
    } catch (const CommandFailed& failure) {
      return failure.what();
    }
    return "";
  }
  DataState state() const { return checkData(*store_, bitmap()).state; }
  // The bitmap's data, through the data path.
  std::string data() const {
    StringSink sink;
    copyBitmapTo(*store_, bitmap(), sink);
    return sink.bytes;
  }
  const fs::path& scratch() const { return scratch_.path(); }
  Store& store() { return *store_; }
  const StoredBitmap& bitmap() const { return store_->require(1); }

 private:
  zeb_test::ScratchDirectory scratch_;
  std::string directory_;
  NameFields fields_;
  std::unique_ptr<Store> store_;
};

constexpr int kGrayRaster = 16 * 16;
constexpr int kRgbRaster = 16 * 16 * 3;

// The pixels of png_palette_colour.png: colour v of its palette is
// (v, 255 - v, 7), and its indices are the gray picture's samples.
std::string colourPaletteRaster() {
  std::string raster;
  for (const char index : rasterOf("pgm_gray.pgm", kGrayRaster)) {
    const auto v = static_cast<unsigned char>(index);
    raster += static_cast<char>(v);
    raster += static_cast<char>(255 - v);
    raster += static_cast<char>(7);
  }
  return raster;
}

TEST(PictureImportTest, PicturesOfUsersToolsImportWithoutLoss) {
  const std::string gray = rasterOf("pgm_gray.pgm", kGrayRaster);
  const std::string rgb = rasterOf("ppm_rgb.ppm", kRgbRaster);
  ASSERT_EQ(gray.size(), static_cast<std::size_t>(kGrayRaster));
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(kRgbRaster));
  const struct {
    const char* file;
    bool isRgb;
    int page;
  } cases[] = {
      {"pgm_gray.pgm", false, 0},
      {"ppm_rgb.ppm", true, 0},
      // Palettes: of grays onto gray, of colours onto rgb.
      {"im_palette_gray.png", false, 0},
      {"png_palette_gray.png", false, 0},
      {"im_palette_rgb.png", true, 0},
      {"png_palette_colour.png", true, 0},
      // Alpha channels that are opaque everywhere.
      {"im_ga_opaque.png", false, 0},
      {"im_rgba_opaque.png", true, 0},
      {"vips_rgba_opaque.png", true, 0},
      // Interlaced, tiled, in planes, a page of several.
      {"im_interlaced.png", true, 0},
      {"vips_interlaced.png", true, 0},
      {"im_tiled.tif", true, 0},
      {"vips_tiled.tif", true, 0},
      {"vips_tiled_gray.tif", false, 0},
      {"im_planar.tif", true, 0},
      {"im_two_pages.tif", false, 1},
      // A tag libtiff does not know says nothing of the raster.
      {"tiff_unknown_tag.tif", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = picturePath(c.file);
    if (!inThisBuild(path)) {
      continue;  // a format this build lacks
    }
    ImportStore store(c.isRgb ? zebi::kBitmapTypeRgb : zebi::kBitmapTypeGray,
                      16, 16);
    EXPECT_EQ(store.import(path, c.page), "");
    const std::string expected = std::string(c.file) == "png_palette_colour.png"
                                     ? colourPaletteRaster()
                                     : (c.isRgb ? rgb : gray);
    EXPECT_EQ(store.data(), expected);
  }
}

// The Windows build's libtiff has zlib but no JPEG library: there a JPEG
// TIFF is refused, whole or cut, for that.
#if defined(_WIN32)
constexpr char kJpegCutReason[] = "JPEG compression support is not configured";
#else
constexpr char kJpegCutReason[] = "Premature end of JPEG file";
#endif

constexpr char kNoPage[] =
    "the TIFF holds no page: its header names none, as a TIFF whose writer "
    "stopped before its end does";
constexpr char kLoop[] =
    "the pages of the TIFF run in a loop: the link after page 1 leads back "
    "to an earlier one";

// Each refused before the bitmap is touched: its file stays unwritten.
TEST(PictureImportTest,
     DamagedAndUnfitPicturesAreRefusedWithTheStoreUnchanged) {
  const struct {
    const char* file;
    zebi::BitmapType type;
    int width;
    int height;
    int page;
    std::string reason;
  } cases[] = {
      // What a decoder only warns about, or does not check by itself.
      {"png_adler_off.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "the image data fails zlib's check (incorrect data check): it is "
       "damaged"},
      {"tiff_packbits_overrun.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "Discarding 112 bytes to avoid buffer overrun"},
      {"tiff_jpeg_cut.tif", zebi::kBitmapTypeGray, 48, 48, 0, kJpegCutReason},
      {"tiff_deflate_adler_off.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "Decoding error at scanline 0"},
      // Chunks and shapes that declare more than import holds.
      {"png_huge_tEXt.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "tEXt: chunk data is too large"},
      {"png_huge_zTXt.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "zTXt: chunk data is too large"},
      {"png_huge_iTXt.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "iTXt: chunk data is too large"},
      {"png_huge_sPLT.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "sPLT: chunk data is too large"},
      {"png_wide.png", zebi::kBitmapTypeGray, 2147483647, 1, 0,
       "its rows take 2147483647 bytes at once, more than the 8 MiB that zeb "
       "reads a "
       "picture in; give a narrower picture"},
      // Transparency, and a palette too short for its pixels.
      {"png_alpha_not_opaque.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "pixel 3,9 (counted from 0,0 at the top left) is not opaque; import "
       "takes a PNG with "
       "transparency only when every pixel is opaque"},
      {"png_key_transparent.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "pixel 5,2 (counted from 0,0 at the top left) is not opaque; import "
       "takes a PNG with "
       "transparency only when every pixel is opaque"},
      {"png_palette_transparent.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "pixel 4,1 (counted from 0,0 at the top left) is not opaque; import "
       "takes a PNG with "
       "transparency only when every pixel is opaque"},
      {"png_palette_short.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "pixel 15,0 (counted from 0,0 at the top left) is colour 105 of a "
       "palette of 100"},
      {"png_palette_index_at_size.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "pixel 7,3 (counted from 0,0 at the top left) is colour 100 of a "
       "palette of 100"},
      {"png_palette_alpha_128.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "pixel 4,1 (counted from 0,0 at the top left) is not opaque; import "
       "takes a PNG with transparency only when every pixel is opaque"},
      {"png_key_255.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "pixel 9,4 (counted from 0,0 at the top left) is not opaque; import "
       "takes a PNG with transparency only when every pixel is opaque"},
      // What libpng refuses: a critical chunk it does not know, wherever it
      // is; a header it warns of first (the warning's words are the
      // reason); an end chunk with data.
      {"png_critical_before_idat.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "ZZZZ: unhandled critical chunk"},
      {"png_critical_after_idat.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "ZZZZ: unhandled critical chunk"},
      {"png_zero_width.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "Image width is zero in IHDR"},
      {"png_iend_with_data.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "IEND: invalid"},
      {"png_image_data_never_ends.png", zebi::kBitmapTypeGray, 16, 16, 0,
       "Not enough image data"},
      // An interlaced picture is read whole: with libpng's row pointers,
      // just over the limit (4096x2040 fits it, below).
      {"png_interlaced_4096x2049.png", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "an interlaced PNG is read whole, and its 4096x2049 pixels take "
       "8409096 bytes at once, more than the 8 MiB that zeb reads a picture "
       "in; give one that is not interlaced"},
      // Pages.
      {"im_two_pages.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "a TIFF of 2 pages; name the one to import with --page N (1 to 2)"},
      {"im_two_pages.tif", zebi::kBitmapTypeGray, 16, 16, 3,
       "a TIFF of 2 pages has no page 3"},
      {"im_two_pages.tif", zebi::kBitmapTypeGray, 16, 16, 2147483647,
       "a TIFF of 2 pages has no page 2147483647"},
      // A header and no page: so a killed writer leaves a TIFF.
      {"tiff_no_page.tif", zebi::kBitmapTypeGray, 16, 16, 0, kNoPage},
      {"tiff_no_page_big_endian.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       kNoPage},
      {"tiff_no_page.tif", zebi::kBitmapTypeGray, 16, 16, 2, kNoPage},
      {"tiff_page_past_end.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "page 1 of the TIFF would start at byte 5000, past the end of its 72 "
       "bytes: the file is cut short"},
      {"tiff_pages_loop.tif", zebi::kBitmapTypeGray, 16, 16, 0, kLoop},
      {"tiff_pages_loop.tif", zebi::kBitmapTypeGray, 16, 16, 2, kLoop},
      // Tags that give the samples another meaning than the type's.
      {"tiff_ycbcr_bt709.tif", zebi::kBitmapTypeYcc, 16, 16, 0,
       "a YCbCr TIFF whose YCbCrCoefficients are (0.2126, 0.7152, 0.0722); "
       "a ycc bitmap holds BT.601's (0.299, 0.587, 0.114)"},
      {"tiff_ycbcr_limited.tif", zebi::kBitmapTypeYcc, 16, 16, 0,
       "a TIFF whose ReferenceBlackWhite is (16, 235, 128, 240, 128, 240); "
       "import takes the full range of 8 bits, (0, 255, 128, 255, 128, 255)"},
      {"tiff_rgb_limited.tif", zebi::kBitmapTypeRgb, 16, 16, 0,
       "a TIFF whose ReferenceBlackWhite is (16, 235, 16, 235, 16, 235); "
       "import takes the full range of 8 bits, (0, 255, 0, 255, 0, 255)"},
      {"tiff_gray_transfer.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "a TIFF with a TransferFunction, which maps its samples to other "
       "values; import takes samples only as they are"},
      {"tiff_cmyk_dotrange.tif", zebi::kBitmapTypeCmyk, 16, 16, 0,
       "a CMYK TIFF whose DotRange is 10 to 240; import takes ink from 0 to "
       "255"},
      {"tiff_palette_4bit.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "a palette TIFF (of 4-bit colour numbers); give gray, RGB, YCbCr or "
       "CMYK samples, 8 bits a channel"},
      {"tiff_min_is_white.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "a TIFF of photometric interpretation 0 with 1 sample a pixel; give "
       "gray, RGB, YCbCr or CMYK, 8 bits a channel"},
      // A strip larger than the limit: its stored bytes are read in pieces,
      // and the file ends first.
      {"tiff_large_strip_cut.tif", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "strip 0 is cut short: the file ends after 35084 of its 39970 bytes"},
      {"tiff_lzw_first_code.tif", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "strip 0 starts with LZW code 300, not a byte: it is damaged"},
      {"tiff_lzw_beyond_table.tif", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "strip 0 holds LZW code 400, beyond its table of 258: it is damaged"},
      {"tiff_lzw_tiff5.tif", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "strip 0 is in the LZW code order of TIFF 5, which zeb reads only in "
       "strips of at most 8 MiB"},
      // Large strips refused before a byte is decoded.
      {"tiff_packbits_huge_strip.tif", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "the stored bytes of its strip 0 take 9437184 bytes at once, more than "
       "the 8 MiB that zeb reads a picture in; give one in shorter strips, or "
       "compressed with deflate or LZW"},
      {"tiff_large_strip_fill_order.tif", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "a TIFF of large strips whose bytes are stored bit-reversed (FillOrder "
       "2); give one in shorter strips"},
      {"tiff_large_strip_predictor_3.tif", zebi::kBitmapTypeGray, 4096, 2049, 0,
       "a TIFF of predictor 3; only none (1) and horizontal (2) are read"},
      {"tiff_page_cut.tif", zebi::kBitmapTypeGray, 16, 16, 0,
       "page 1 of the TIFF (at byte 8) is cut short by the file's end, at "
       "byte 50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = picturePath(c.file);
    if (!inThisBuild(path)) {
      continue;
    }
    ImportStore store(c.type, c.width, c.height);
    EXPECT_EQ(store.import(path, c.page),
              "cannot import '" + path + "': " + c.reason);
    EXPECT_EQ(store.state(), DataState::kNotWritten);
  }
  const std::string pgm = picturePath("pgm_gray.pgm");
  ImportStore store(zebi::kBitmapTypeGray, 16, 16);
  EXPECT_EQ(store.import(pgm, 1), "--page names a page of a TIFF; '" + pgm +
                                      "' is a PGM/PPM picture, which has one");
  EXPECT_EQ(store.state(), DataState::kNotWritten);
}

// A folder with a picture's name is no damaged picture.
TEST(PictureImportTest, AFolderWithAPicturesNameIsToldAsAFolder) {
  zeb_test::ScratchDirectory folders("zeb-import-folder");
  for (const char* name : {"a.png", "a.tif"}) {
    SCOPED_TRACE(name);
    const std::string path = folders.pathOf(name);
    std::filesystem::create_directory(path);
    ImportStore store(zebi::kBitmapTypeGray, 16, 16);
    EXPECT_EQ(store.import(path), "cannot open '" + path + "': it is a folder");
    EXPECT_EQ(store.state(), DataState::kNotWritten);
  }
}

// --page on the command line: a whole number from 1, checked before the
// store is opened, and the page it names is the one imported.
TEST(PictureImportTest, ThePageOptionOfImport) {
  const std::string path = picturePath("im_two_pages.tif");
  ImportStore store(zebi::kBitmapTypeGray, 16, 16);
  const std::string notAStore = (store.scratch() / "not-a-store").string();
  const struct {
    const char* page;
    const char* message;
  } refused[] = {
      {"0", "page 0: pages are counted from 1"},
      {"-2", "page -2: pages are counted from 1"},
      {"-0", "page -0: pages are counted from 1"},
      {"two", "bad page 'two': expected a page number from 1 to 2147483647"},
      {"", "bad page '': expected a page number from 1 to 2147483647"},
      {"+", "bad page '+': expected a page number from 1 to 2147483647"},
      {"2147483648",
       "page 2147483648: --page counts pages from 1 to 2147483647"},
      {"99999999999",
       "page 99999999999: --page counts pages from 1 to 2147483647"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.page);
    // Parsed and run as the tool does: a page that is no page is refused
    // before the store is looked for.
    const std::vector<std::string> words = {
        "--store", notAStore, "import",
        "1",       path,      std::string("--page=") + c.page};
    try {
      std::string command;
      importCommand().run(parseCommandLine({importCommand()}, words, command));
      ADD_FAILURE() << "a page that is no page was taken";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_FALSE(fs::exists(notAStore));
  }
  if (!inThisBuild(path)) {
    return;
  }
  // The second page is the first one's negative; the same pages
  // big-endian and in a BigTIFF, whose links are read otherwise.
  std::string negative = rasterOf("pgm_gray.pgm", kGrayRaster);
  for (char& sample : negative) {
    sample = static_cast<char>(255 - static_cast<unsigned char>(sample));
  }
  for (const char* file : {"im_two_pages.tif", "tiff_two_pages_big_endian.tif",
                           "tiff_two_pages_bigtiff.tif"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(store.import(picturePath(file), 2), "");
    EXPECT_EQ(store.data(), negative);
    EXPECT_EQ(store.import(picturePath(file), 1), "");
    EXPECT_EQ(store.data(), rasterOf("pgm_gray.pgm", kGrayRaster));
    EXPECT_EQ(store.import(picturePath(file), 3),
              "cannot import '" + picturePath(file) +
                  "': a TIFF of 2 pages has no page 3");
  }
}

// Damage that shows only after the first piece went in: the bitmap is left
// short, which every command sees, and the message says so.
TEST(PictureImportTest, DamageAfterTheFirstPieceLeavesTheBitmapIncomplete) {
  const std::string path = picturePath("png_adler_off_large.png");
  if (!inThisBuild(path)) {
    return;
  }
  ImportStore store(zebi::kBitmapTypeGray, 1100, 1000);
  EXPECT_EQ(store.import(path), "cannot import '" + path +
                                    "': the image data fails zlib's check "
                                    "(incorrect data check): it is damaged; "
                                    "bitmap 1 is left incomplete (its file "
                                    "holds 1048576 of its 1100000 bytes): "
                                    "write it again");
  EXPECT_EQ(store.state(), DataState::kIncomplete);
}

// A strip is decoded whole, unless it holds more than import decodes at
// once: then it is decoded from pieces of its stored bytes, to the same
// pixels, whatever the codec (tiffcp made the LZW and predictor ones).
TEST(PictureImportTest, AStripLargerThanTheBufferLimitIsDecodedInPieces) {
  constexpr int kWidth = 4096;
  constexpr int kHeight = 2049;  // one strip of just over 8 MiB
  static_assert(std::uint64_t{kWidth} * kHeight > kPictureBufferLimit, "");
  std::string pattern;
  std::string blocks;  // runs of 1024, that fill LZW's table
  pattern.reserve(std::size_t{kWidth} * kHeight);
  blocks.reserve(std::size_t{kWidth} * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pattern += static_cast<char>((x * 7 + y * 13) & 0xFF);
      blocks += static_cast<char>(((y >> 8) * 29 + (x >> 10) * 3) & 0xFF);
    }
  }
  const struct {
    const char* file;
    const std::string& raster;
  } cases[] = {
      {"tiff_large_strip.tif", pattern},
      {"tiff_large_strip_zip_predictor.tif", pattern},
      {"tiff_large_strip_lzw.tif", pattern},
      {"tiff_large_strip_lzw_plain.tif", blocks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = picturePath(c.file);
    if (!inThisBuild(path)) {
      return;
    }
    ImportStore store(zebi::kBitmapTypeGray, kWidth, kHeight);
    EXPECT_EQ(store.import(path), "");
    EXPECT_TRUE(store.data() == c.raster);  // (no dump of 8 MiB on failure)
  }
}

// Damage in a large strip that shows only in its last row or after it:
// the bitmap is left short of that row, and the message says what broke.
TEST(PictureImportTest, DamageAtTheEndOfALargeStripIsTold) {
  const struct {
    const char* file;
    const char* reason;
    const char* held;  // of the bitmap's file
  } cases[] = {
      {"tiff_large_strip_short.tif",
       "strip 0 ends in its row 2048 (counted from 0): it is cut short or "
       "damaged",
       "8388608"},
      {"tiff_large_strip_adler_off.tif",
       "strip 0 fails zlib's check (incorrect data check): it is damaged",
       "8388608"},
      {"tiff_lzw_overfilled.tif",
       "strip 0 overfills its LZW table without clearing it: it is damaged",
       "7340032"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = picturePath(c.file);
    if (!inThisBuild(path)) {
      return;
    }
    ImportStore store(zebi::kBitmapTypeGray, 4096, 2049);
    EXPECT_EQ(store.import(path),
              "cannot import '" + path + "': " + c.reason +
                  "; bitmap 1 is left incomplete (its file holds " + c.held +
                  " of its 8392704 bytes): write it again");
    EXPECT_EQ(store.state(), DataState::kIncomplete);
  }
}

// The edges of shapes: an interlaced PNG just within the limit, tiles whose
// last one in a row and in a column is partial, planes whose last strip
// is.
TEST(PictureImportTest, PicturesAtTheEdgesOfTheirLayoutsImportWhole) {
  std::string rgb;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 24; ++x) {
      rgb += static_cast<char>((x * 16) & 0xFF);
      rgb += static_cast<char>((y * 16) & 0xFF);
      rgb += static_cast<char>(200);
    }
  }
  const struct {
    const char* file;
    zebi::BitmapType type;
    int width;
    int height;
    std::string raster;
  } cases[] = {
      {"png_interlaced_4096x2040.png", zebi::kBitmapTypeGray, 4096, 2040,
       std::string(std::size_t{4096} * 2040, '\0')},
      {"tiff_tiles_partial.tif", zebi::kBitmapTypeRgb, 24, 20, rgb},
      {"tiff_planes_partial.tif", zebi::kBitmapTypeRgb, 24, 20, rgb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = picturePath(c.file);
    if (!inThisBuild(path)) {
      continue;
    }
    ImportStore store(c.type, c.width, c.height);
    EXPECT_EQ(store.import(path), "");
    EXPECT_TRUE(store.data() == c.raster);  // (no dump of 8 MiB on failure)
  }
}

// A palette of grays but one, whose blue is one apart, holds a colour
// picture: refused by a gray bitmap, taken by an RGB one as it is.
TEST(PictureImportTest, APaletteWithOneColourIsAColourPicture) {
  const std::string path = picturePath("png_palette_blue_apart.png");
  if (!inThisBuild(path)) {
    return;
  }
  ImportStore gray(zebi::kBitmapTypeGray, 16, 16);
  EXPECT_EQ(gray.import(path),
            "bitmap 1 is 3 gray and takes a gray PNG "
            "picture; '" +
                path + "' is an RGB PNG");
  std::string raster;
  for (const char index : rasterOf("pgm_gray.pgm", kGrayRaster)) {
    raster += std::string(2, index);
    raster += index == 37 ? static_cast<char>(38) : index;
  }
  ImportStore rgb(zebi::kBitmapTypeRgb, 16, 16);
  EXPECT_EQ(rgb.import(path), "");
  EXPECT_EQ(rgb.data(), raster);
}

// A YCbCr TIFF that declares what a ycc bitmap holds, BT.601 over the full
// range, imports with its samples as they are.
TEST(PictureImportTest, AYcbcrTiffOfTheTypesOwnColoursImportsAsItIs) {
  const std::string path = picturePath("tiff_ycbcr_full.tif");
  if (!inThisBuild(path)) {
    return;
  }
  std::string raster;
  for (const char v : rasterOf("pgm_gray.pgm", kGrayRaster)) {
    raster += v;
    raster += '\x80';
    raster += '\x80';
  }
  ImportStore store(zebi::kBitmapTypeYcc, 16, 16);
  EXPECT_EQ(store.import(path), "");
  EXPECT_EQ(store.data(), raster);
}

// Rows longer than the data path's piece go through in parts of rows. (RGB,
// as libpng writes no row of more than a million pixels.)
TEST(PictureImportTest, RowsLongerThanAPieceImportWhole) {
  constexpr int kWidth = 999983;
  std::string raster(static_cast<std::size_t>(kWidth) * 3 * 2, '\0');
  for (std::size_t i = 0; i < raster.size(); ++i) {
    raster[i] = static_cast<char>((i * 31) >> 4);
  }
  zeb_test::ScratchDirectory pictures("zeb-import-wide");
  for (const char* extension : {"ppm", "png", "tif"}) {
    SCOPED_TRACE(extension);
    const std::string path =
        (pictures.path() / (std::string("wide.") + extension)).string();
    if (!inThisBuild(path)) {
      continue;
    }
    {
      // The picture of another bitmap of the same shape, exported by zeb.
      // (The library has one store open at a time.)
      ImportStore source(zebi::kBitmapTypeRgb, kWidth, 2);
      source.bitmap();  // found, as every command finds its bitmap first
      const std::vector<unsigned char> bytes(raster.begin(), raster.end());
      MemorySource data(bytes, "the raster");
      writeBitmapFrom(source.store(), source.bitmap(), data);
      exportPicture(source.store(), source.bitmap(), path);
    }
    ImportStore store(zebi::kBitmapTypeRgb, kWidth, 2);
    EXPECT_EQ(store.import(path), "");
    EXPECT_EQ(store.data(), raster);
  }
}

#if !defined(_WIN32)
// A pipe or FIFO by path, as a shell's <(...) gives one, can be read once
// only; a POSIX matter, so Linux only.
// Writes `bytes` into the FIFO once a reader opens it; a reader that gives
// up early makes the write fail, which is no matter here.
void writeLater(const std::string& path, const std::string& bytes,
                std::thread& writer) {
  writer = std::thread([path, bytes] {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd >= 0) {
      (void)!write(fd, bytes.data(), bytes.size());
      close(fd);
    }
  });
}

TEST(PictureImportTest, APictureIsReadOnceFromAFifo) {
  // A writer whose reader gave up gets an error, not the end of the test.
  signal(SIGPIPE, SIG_IGN);
  const struct {
    const char* file;
    const char* extension;
    bool isRgb;
    std::string reason;  // empty: imported
  } cases[] = {
      {"pgm_gray.pgm", "pgm", false, ""},
      {"im_palette_rgb.png", "png", true, ""},
      {"im_tiled.tif", "tif", true,
       "a TIFF is read out of order, which a pipe cannot do; give it as a "
       "file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ImportStore store(c.isRgb ? zebi::kBitmapTypeRgb : zebi::kBitmapTypeGray,
                      16, 16);
    const std::string fifo =
        (store.scratch() / (std::string("fifo.") + c.extension)).string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer;
    writeLater(fifo, zeb_test::readWholeFile(picturePath(c.file)), writer);
    const std::string result = store.import(fifo);
    if (!c.reason.empty()) {
      // The writer is still waiting to write: it ends once the FIFO has no
      // reader, as import closed it.
      EXPECT_EQ(result, "cannot import '" + fifo + "': " + c.reason);
      EXPECT_EQ(store.state(), DataState::kNotWritten);
      writer.join();
      continue;
    }
    writer.join();
    EXPECT_EQ(result, "");
    EXPECT_EQ(store.data(), c.isRgb ? rasterOf("ppm_rgb.ppm", kRgbRaster)
                                    : rasterOf("pgm_gray.pgm", kGrayRaster));
  }
}

TEST(PictureImportTest, APictureIsReadOnceFromAPipeByPath) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string bytes =
      zeb_test::readWholeFile(picturePath("pgm_gray.pgm"));
  std::thread writer([&] {
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
  });
  ImportStore store(zebi::kBitmapTypeGray, 16, 16);
  EXPECT_EQ(store.import("/dev/fd/" + std::to_string(ends[0])), "");
  writer.join();
  close(ends[0]);
  EXPECT_EQ(store.data(), rasterOf("pgm_gray.pgm", kGrayRaster));
}
#endif

}  // namespace
}  // namespace zeb_tool
