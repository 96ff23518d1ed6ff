// TIFF import: libtiff through the tool's one open of the file, with
// libtiff's allocations held to kPictureBufferLimit, and every warning
// about the file an error. A band of rows is decoded at a time: a strip (of
// each plane) or a row of tiles. A strip too large to hold is decoded a row
// at a time from pieces of its stored bytes (TiffStripStream), as libtiff
// would hold all of those at once; so would it those of any strip or tile it
// reads, which are held to the limit too. Pages are found by the tool's own
// walk (walkTiffPages), in fixed memory whatever their number.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pictures/common/picture_file.h"
#include "pictures/common/row_picture_reader.h"
#include "pictures/tiff/tiff_pages.h"
#include "pictures/tiff/tiff_picture.h"
#include "pictures/tiff/tiff_strip_stream.h"
#include "platform/c_stream.h"

namespace zeb_tool {

namespace {

// The file as libtiff sees it: its header may name another first page, the
// one to import, so that libtiff reads that page without walking those
// before it (which costs memory for each, see tiff_pages.h).
struct TiffSource {
  std::FILE* file = nullptr;
  unsigned char link[8] = {};
  std::size_t linkAt = 0;
  std::size_t linkBytes = 0;  // 0: the header as it is
};

std::FILE* fileOf(thandle_t handle) {
  return static_cast<TiffSource*>(handle)->file;
}

tmsize_t readProc(thandle_t handle, void* data, tmsize_t size) {
  const auto* const source = static_cast<TiffSource*>(handle);
  const std::int64_t at = streamPosition(source->file);
  const std::size_t got =
      std::fread(data, 1, static_cast<std::size_t>(size), source->file);
  const std::int64_t linkEnd =
      static_cast<std::int64_t>(source->linkAt + source->linkBytes);
  for (std::int64_t i = std::max<std::int64_t>(
           at, static_cast<std::int64_t>(source->linkAt));
       at >= 0 && i < linkEnd && i < at + static_cast<std::int64_t>(got); ++i) {
    static_cast<unsigned char*>(data)[i - at] =
        source->link[i - static_cast<std::int64_t>(source->linkAt)];
  }
  return static_cast<tmsize_t>(got);
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  std::FILE* const file = fileOf(handle);
  if (!seekStream(file, static_cast<std::int64_t>(offset), whence)) {
    return static_cast<toff_t>(-1);
  }
  return static_cast<toff_t>(streamPosition(file));
}
int closeProc(thandle_t) { return 0; }  // the PictureFile closes it
toff_t sizeProc(thandle_t handle) {
  std::FILE* const file = fileOf(handle);
  const std::int64_t here = streamPosition(file);
  if (here < 0 || !seekStream(file, 0, SEEK_END)) {
    return 0;
  }
  const std::int64_t end = streamPosition(file);
  seekStream(file, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<toff_t>(end);
}
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// What libtiff said of this file; the first message is the one to give.
struct TiffMessages {
  std::string error;
  std::string warning;
};

int onError(TIFF*, void* data, const char*, const char* format,
            va_list arguments) {
  auto* const messages = static_cast<TiffMessages*>(data);
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  if (messages->error.empty()) {
    messages->error = text;
  }
  return 1;
}

int onWarning(TIFF*, void* data, const char*, const char* format,
              va_list arguments) {
  auto* const messages = static_cast<TiffMessages*>(data);
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  // A tag libtiff does not know says nothing of the raster; every other
  // warning is about damage, which libtiff passes over with made-up data.
  if (std::strncmp(text, "Unknown field with tag", 22) != 0 &&
      messages->warning.empty()) {
    messages->warning = text;
  }
  return 1;
}

class TiffOptions {
 public:
  explicit TiffOptions(TiffMessages& messages)
      : options_(TIFFOpenOptionsAlloc()) {
    if (options_ == nullptr) {
      throw PictureError("libtiff cannot start: out of memory");
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options_, static_cast<tmsize_t>(kPictureBufferLimit));
    TIFFOpenOptionsSetErrorHandlerExtR(options_, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, onWarning, &messages);
  }
  ~TiffOptions() { TIFFOpenOptionsFree(options_); }
  TiffOptions(const TiffOptions&) = delete;
  TiffOptions& operator=(const TiffOptions&) = delete;
  TIFFOpenOptions* get() const { return options_; }

 private:
  TIFFOpenOptions* options_;
};

class TiffHandle {
 public:
  TiffHandle() = default;
  ~TiffHandle() {
    if (tiff != nullptr) {
      TIFFClose(tiff);
    }
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  TIFF* tiff = nullptr;
};

std::uint16_t field16(TIFF* tiff, ttag_t tag) {
  std::uint16_t value = 0;
  TIFFGetFieldDefaulted(tiff, tag, &value);
  return value;
}

std::uint32_t field32(TIFF* tiff, ttag_t tag) {
  std::uint32_t value = 0;
  TIFFGetFieldDefaulted(tiff, tag, &value);
  return value;
}

class TiffReader : public RowPictureReader {
 public:
  TiffReader(const std::string& path, int page)
      : file_(path, PictureFile::Mode::kRead), options_(messages_) {
    std::FILE* const file = file_.get();
    if (!seekStream(file, 0, SEEK_END) || streamPosition(file) < 0 ||
        !seekStream(file, 0, SEEK_SET)) {
      throw PictureError(
          "a TIFF is read out of order, which a pipe cannot do; give it as a "
          "file");
    }
    seekStream(file, 0, SEEK_END);
    const auto fileSize = static_cast<std::uint64_t>(streamPosition(file));
    seekStream(file, 0, SEEK_SET);
    const TiffPages pages =
        walkTiffPages(file, fileSize, static_cast<std::uint64_t>(page));
    if (pages.header) {
      requirePage(pages, page);
    }
    seekStream(file, 0, SEEK_SET);  // libtiff reads the header from here
    source_.file = file;
    if (pages.header && page > 1) {
      source_.linkAt = pages.big ? 8 : 4;
      source_.linkBytes = pages.big ? 8 : 4;
      for (std::size_t i = 0; i < source_.linkBytes; ++i) {
        const std::size_t shift =
            8 * (pages.little ? i : source_.linkBytes - 1 - i);
        source_.link[i] = static_cast<unsigned char>(pages.offset >> shift);
      }
    }
    handle_.tiff = TIFFClientOpenExt(path.c_str(), "rm", &source_, readProc,
                                     writeProc, seekProc, closeProc, sizeProc,
                                     mapProc, unmapProc, options_.get());
    tiff_ = handle_.tiff;
    if (tiff_ == nullptr) {
      fail();
    }
    check();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
    requireLayout();
    shape_.colour = colourOf();
    samples_ = samplesPerPixel(shape_.colour);
    requireBitmapSize(width, height, samples_);
    shape_.width = static_cast<int>(width);
    shape_.height = static_cast<int>(height);
    requireBufferLimit(shape_.rowBytes(), "its rows",
                       "give a narrower picture");
    planar_ = field16(tiff_, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE &&
              samples_ > 1;
    tiled_ = TIFFIsTiled(tiff_) != 0;
    if (tiled_) {
      bandRows_ = field32(tiff_, TIFFTAG_TILELENGTH);
      tileWidth_ = field32(tiff_, TIFFTAG_TILEWIDTH);
      if (bandRows_ == 0 || tileWidth_ == 0) {
        throw PictureError("a tiled TIFF whose tiles have no size");
      }
      const std::uint64_t tileRow =
          static_cast<std::uint64_t>(tileWidth_) *
          (planar_ ? 1 : static_cast<std::uint64_t>(samples_));
      requireBufferLimit(
          std::max<std::uint64_t>(tileRow, shape_.rowBytes()) * bandRows_,
          "its tiles, read a row of them at a time,",
          "give one in strips or with smaller tiles");
      requireStoredLimit(TIFFNumberOfTiles(tiff_), "tile",
                         "give one with smaller tiles");
    } else if (planar_) {
      bandRows_ = rowsPerStrip(height);
      requireBufferLimit(
          static_cast<std::uint64_t>(bandRows_) * shape_.rowBytes(),
          "the strips of its " + std::to_string(samples_) +
              " planes, read together,",
          "give one with interleaved channels or shorter strips");
      requireStoredLimit(TIFFNumberOfStrips(tiff_), "strip",
                         "give one with shorter strips");
    } else if (static_cast<std::uint64_t>(TIFFScanlineSize64(tiff_)) !=
               shape_.rowBytes()) {
      throw PictureError("a TIFF whose rows are not " +
                         std::to_string(shape_.rowBytes()) + " bytes");
    } else {
      // A deflated strip decoded whole takes one call of zlib, not one a
      // row: far less work, with the same checks (zlib's own, of the whole
      // strip). Other codecs stay a row at a time, as some see damage only
      // so: PackBits warns of a row that runs over only when it decodes
      // that row alone. So does a strip larger than the buffer limit (one
      // strip for the whole picture, say), which libtiff can read a row at
      // a time.
      const std::uint16_t compression = field16(tiff_, TIFFTAG_COMPRESSION);
      bandRows_ = rowsPerStrip(height);
      const bool large =
          static_cast<std::uint64_t>(bandRows_) * shape_.rowBytes() >
              kPictureBufferLimit ||
          largestStored(TIFFNumberOfStrips(tiff_)) > kPictureBufferLimit;
      if (large && streamable(compression)) {
        streamed_ = true;
      } else {
        requireStoredLimit(TIFFNumberOfStrips(tiff_), "strip",
                           "give one in shorter strips, or compressed with "
                           "deflate or LZW");
        scanlines_ = large || (compression != COMPRESSION_NONE &&
                               compression != COMPRESSION_ADOBE_DEFLATE &&
                               compression != COMPRESSION_DEFLATE);
      }
    }
  }

  const PictureShape& shape() const override { return shape_; }

  void finish() override {
    check();
    file_.close();
  }

 protected:
  void decodeRow(unsigned char* row) override {
    const auto y = static_cast<std::uint32_t>(rowsDecoded());
    if (streamed_) {
      const std::uint32_t strip = y / bandRows_;
      if (stream_ == nullptr || strip != streamStrip_) {
        stream_.reset();
        stream_ = std::make_unique<TiffStripStream>(
            file_.get(),
            StripPlace{strip, TIFFGetStrileOffset(tiff_, strip),
                       TIFFGetStrileByteCount(tiff_, strip)},
            codec_, predictor_, shape_.rowBytes(), samples_,
            std::min(bandRows_, static_cast<std::uint32_t>(shape_.height) - y));
        streamStrip_ = strip;
      }
      stream_->readRow(row);
      return;
    }
    if (scanlines_) {
      if (TIFFReadScanline(tiff_, row, y, 0) != 1) {
        fail();
      }
      check();
      return;
    }
    if (band_.empty() || y >= bandStart_ + bandRows_) {
      bandStart_ = band_.empty() ? 0 : bandStart_ + bandRows_;
      band_.resize(static_cast<std::size_t>(bandRows_) * shape_.rowBytes());
      tiled_ ? readTileBand() : readStripBand();
    }
    std::memcpy(row,
                band_.data() + static_cast<std::size_t>(y - bandStart_) *
                                   shape_.rowBytes(),
                shape_.rowBytes());
  }

 private:
  [[noreturn]] void fail() const {
    throw PictureError(!messages_.error.empty()     ? messages_.error
                       : !messages_.warning.empty() ? messages_.warning
                                                    : "libtiff failed");
  }

  // After each step: a warning refuses the file as an error does.
  void check() const {
    if (!messages_.error.empty() || !messages_.warning.empty()) {
      fail();
    }
  }

  // The page asked for is there, or one was not asked for of a single.
  static void requirePage(const TiffPages& pages, int page) {
    if (page == 0) {
      if (pages.count > 1) {
        throw PictureError(
            "a TIFF of " + std::to_string(pages.count) +
            " pages; name the one to import with --page N (1 to " +
            std::to_string(pages.count) + ")");
      }
      return;
    }
    if (pages.count < static_cast<std::uint64_t>(page)) {
      throw PictureError("a TIFF of " + std::to_string(pages.count) +
                         (pages.count == 1 ? " page" : " pages") +
                         " has no page " + std::to_string(page));
    }
  }

  // The largest stored size of the `count` strips or tiles.
  std::uint64_t largestStored(std::uint32_t count) const {
    std::uint64_t largest = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      largest = std::max(largest, TIFFGetStrileByteCount(tiff_, i));
    }
    return largest;
  }

  // libtiff holds a strip's or a tile's stored bytes whole, with no limit of
  // its own.
  void requireStoredLimit(std::uint32_t count, const std::string& what,
                          const std::string& advice) const {
    for (std::uint32_t i = 0; i < count; ++i) {
      requireBufferLimit(
          TIFFGetStrileByteCount(tiff_, i),
          "the stored bytes of its " + what + " " + std::to_string(i), advice);
    }
  }

  // Whether the tool decodes strips so compressed itself, a piece at a time;
  // sets the codec and the predictor when it does.
  bool streamable(std::uint16_t compression) {
    if (compression == COMPRESSION_NONE) {
      codec_ = StripCodec::kNone;
    } else if (compression == COMPRESSION_ADOBE_DEFLATE ||
               compression == COMPRESSION_DEFLATE) {
      codec_ = StripCodec::kDeflate;
    } else if (compression == COMPRESSION_LZW) {
      codec_ = StripCodec::kLzw;
    } else {
      return false;
    }
    if (field16(tiff_, TIFFTAG_FILLORDER) != FILLORDER_MSB2LSB) {
      throw PictureError(
          "a TIFF of large strips whose bytes are stored bit-reversed "
          "(FillOrder 2); give one in shorter strips");
    }
    if (compression != COMPRESSION_NONE) {
      const std::uint16_t predictor = field16(tiff_, TIFFTAG_PREDICTOR);
      if (predictor != PREDICTOR_NONE && predictor != PREDICTOR_HORIZONTAL) {
        throw PictureError("a TIFF of predictor " + std::to_string(predictor) +
                           "; only none (1) and horizontal (2) are read");
      }
      predictor_ = predictor == PREDICTOR_HORIZONTAL;
    }
    return true;
  }

  // Interleaves one plane's samples, `rows` rows of `width` pixels from
  // column `x`, into the band.
  void interleave(const unsigned char* plane, std::size_t planeRowBytes,
                  int sample, std::uint32_t x, std::uint32_t width,
                  std::uint32_t rows) {
    const std::size_t samples = static_cast<std::size_t>(samples_);
    for (std::uint32_t r = 0; r < rows; ++r) {
      const unsigned char* from = plane + r * planeRowBytes;
      unsigned char* to = band_.data() + r * shape_.rowBytes() + x * samples;
      if (!planar_) {
        std::memcpy(to, from, width * samples);
        continue;
      }
      for (std::uint32_t i = 0; i < width; ++i) {
        to[i * samples + static_cast<std::size_t>(sample)] = from[i];
      }
    }
  }

  std::uint32_t rowsInBand() const {
    return std::min(bandRows_,
                    static_cast<std::uint32_t>(shape_.height) - bandStart_);
  }

  void readTileBand() {
    const tmsize_t tileSize = TIFFTileSize(tiff_);
    const std::size_t tileRowBytes =
        static_cast<std::size_t>(tileWidth_) *
        (planar_ ? 1 : static_cast<std::size_t>(samples_));
    if (tileSize <= 0 ||
        static_cast<std::uint64_t>(tileSize) != tileRowBytes * bandRows_) {
      fail();
    }
    tile_.resize(
        static_cast<std::size_t>(tileSize));  // within the band's limit
    const auto width = static_cast<std::uint32_t>(shape_.width);
    for (std::uint32_t x = 0; x < width; x += tileWidth_) {
      for (int sample = 0; sample < (planar_ ? samples_ : 1); ++sample) {
        if (TIFFReadTile(tiff_, tile_.data(), x, bandStart_, 0,
                         static_cast<std::uint16_t>(sample)) < 0) {
          fail();
        }
        check();
        interleave(tile_.data(), tileRowBytes, sample, x,
                   std::min(tileWidth_, width - x), rowsInBand());
      }
    }
  }

  // The band's strip of each plane, interleaved into the band, or its one
  // strip of interleaved channels, straight into it.
  void readStripBand() {
    const std::size_t planeRowBytes =
        planar_ ? static_cast<std::size_t>(shape_.width) : shape_.rowBytes();
    if (planar_) {
      tile_.resize(planeRowBytes * bandRows_);
    }
    unsigned char* const target = planar_ ? tile_.data() : band_.data();
    const std::uint32_t stripsPerPlane =
        (static_cast<std::uint32_t>(shape_.height) + bandRows_ - 1) / bandRows_;
    const std::uint32_t rows = rowsInBand();
    for (int sample = 0; sample < (planar_ ? samples_ : 1); ++sample) {
      const std::uint32_t strip =
          static_cast<std::uint32_t>(sample) * stripsPerPlane +
          bandStart_ / bandRows_;
      const tmsize_t wanted = static_cast<tmsize_t>(planeRowBytes * rows);
      if (TIFFReadEncodedStrip(tiff_, strip, target, wanted) != wanted) {
        fail();
      }
      check();
      if (planar_) {
        interleave(tile_.data(), planeRowBytes, sample, 0,
                   static_cast<std::uint32_t>(shape_.width), rows);
      }
    }
  }

  // libtiff refuses a RowsPerStrip of 0; its default is the whole picture.
  std::uint32_t rowsPerStrip(std::uint32_t height) const {
    return std::min(field32(tiff_, TIFFTAG_ROWSPERSTRIP), height);
  }

  void requireLayout() const {
    if (field16(tiff_, TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_PALETTE) {
      throw PictureError(
          "a palette TIFF (of " +
          std::to_string(field16(tiff_, TIFFTAG_BITSPERSAMPLE)) +
          "-bit colour numbers); give gray, RGB, YCbCr or CMYK samples, 8 "
          "bits a channel");
    }
    if (field16(tiff_, TIFFTAG_BITSPERSAMPLE) != 8 ||
        field16(tiff_, TIFFTAG_SAMPLEFORMAT) != SAMPLEFORMAT_UINT) {
      throw PictureError(
          std::to_string(field16(tiff_, TIFFTAG_BITSPERSAMPLE)) +
          "-bit or non-integer samples; only 8 bits a channel are supported");
    }
    if (field16(tiff_, TIFFTAG_ORIENTATION) != ORIENTATION_TOPLEFT) {
      throw PictureError("a TIFF whose rows do not start at the top left");
    }
    const std::uint16_t samples = field16(tiff_, TIFFTAG_SAMPLESPERPIXEL);
    std::uint16_t photometric = 0;
    if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
      throw PictureError("a TIFF that does not say its colour space");
    }
    const bool known =
        (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) ||
        (photometric == PHOTOMETRIC_RGB && samples == 3) ||
        (photometric == PHOTOMETRIC_YCBCR && samples == 3) ||
        (photometric == PHOTOMETRIC_SEPARATED && samples == 4 &&
         field16(tiff_, TIFFTAG_INKSET) == INKSET_CMYK);
    if (!known) {
      throw PictureError(
          "a TIFF of photometric interpretation " +
          std::to_string(photometric) + " with " + std::to_string(samples) +
          (samples == 1 ? " sample" : " samples") +
          " a pixel; give gray, RGB, YCbCr or CMYK, 8 bits a channel");
    }
    requireSamplesAsTheyAre(photometric);
    if (photometric == PHOTOMETRIC_YCBCR) {
      std::uint16_t horizontal = 0;
      std::uint16_t vertical = 0;
      TIFFGetFieldDefaulted(tiff_, TIFFTAG_YCBCRSUBSAMPLING, &horizontal,
                            &vertical);
      if (horizontal != 1 || vertical != 1) {
        throw PictureError(
            "a subsampled YCbCr TIFF (" + std::to_string(horizontal) + "x" +
            std::to_string(vertical) + "); give one with a sample a pixel");
      }
    }
  }

  // Tags that would give the samples another meaning than the bitmap
  // type's, which an export declares with the defaults: those are refused,
  // named, rather than the colours relabelled.
  void requireSamplesAsTheyAre(std::uint16_t photometric) const {
    const bool ycbcr = photometric == PHOTOMETRIC_YCBCR;
    if (ycbcr) {
      float* coefficients = nullptr;
      TIFFGetFieldDefaulted(tiff_, TIFFTAG_YCBCRCOEFFICIENTS, &coefficients);
      const float bt601[3] = {0.299f, 0.587f, 0.114f};
      if (coefficients == nullptr || !near(coefficients, bt601, 3, 0.0005f)) {
        throw PictureError(
            "a YCbCr TIFF whose YCbCrCoefficients are " +
            listed(coefficients, 3) +
            "; a ycc bitmap holds BT.601's (0.299, 0.587, 0.114)");
      }
    }
    float* blackWhite = nullptr;
    const bool given =
        TIFFGetField(tiff_, TIFFTAG_REFERENCEBLACKWHITE, &blackWhite) == 1;
    const float fullRange[6] = {
        0, 255, ycbcr ? 128.0f : 0.0f, 255, ycbcr ? 128.0f : 0.0f, 255};
    if (given &&
        (blackWhite == nullptr || !near(blackWhite, fullRange, 6, 0.01f))) {
      throw PictureError(
          "a TIFF whose ReferenceBlackWhite is " + listed(blackWhite, 6) +
          "; import takes the full range of 8 bits, " + listed(fullRange, 6));
    }
    std::uint16_t* transfer[3] = {nullptr, nullptr, nullptr};
    if (TIFFGetField(tiff_, TIFFTAG_TRANSFERFUNCTION, &transfer[0],
                     &transfer[1], &transfer[2]) == 1) {
      throw PictureError(
          "a TIFF with a TransferFunction, which maps its samples to other "
          "values; import takes samples only as they are");
    }
    std::uint16_t low = 0;
    std::uint16_t high = 255;
    if (TIFFGetField(tiff_, TIFFTAG_DOTRANGE, &low, &high) == 1 &&
        (low != 0 || high != 255)) {
      throw PictureError("a CMYK TIFF whose DotRange is " +
                         std::to_string(low) + " to " + std::to_string(high) +
                         "; import takes ink from 0 to 255");
    }
  }

  static bool near(const float* values, const float* wanted, int count,
                   float within) {
    for (int i = 0; i < count; ++i) {
      if (!(std::fabs(values[i] - wanted[i]) <= within)) {
        return false;
      }
    }
    return true;
  }

  static std::string listed(const float* values, int count) {
    if (values == nullptr) {
      return "missing";
    }
    std::string text = "(";
    for (int i = 0; i < count; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "%g",
                    static_cast<double>(values[i]));
      text += (i == 0 ? "" : ", ") + std::string(number);
    }
    return text + ")";
  }

  PictureColour colourOf() const {
    switch (field16(tiff_, TIFFTAG_PHOTOMETRIC)) {
      case PHOTOMETRIC_RGB:
        return PictureColour::kRgb;
      case PHOTOMETRIC_YCBCR:
        return PictureColour::kYcbcr;
      case PHOTOMETRIC_SEPARATED:
        return PictureColour::kCmyk;
      default:
        return PictureColour::kGray;
    }
  }

  // Destroyed in reverse: libtiff lets go of the file before it closes.
  PictureFile file_;
  TiffSource source_;
  TiffMessages messages_;
  TiffOptions options_;
  TiffHandle handle_;
  TIFF* tiff_ = nullptr;
  PictureShape shape_;
  int samples_ = 1;
  bool planar_ = false;
  bool tiled_ = false;
  bool scanlines_ = false;  // strips libtiff decodes a row at a time
  bool streamed_ = false;   // strips too large to hold, decoded here
  StripCodec codec_ = StripCodec::kNone;
  bool predictor_ = false;
  std::unique_ptr<TiffStripStream> stream_;
  std::uint32_t streamStrip_ = 0;
  std::uint32_t tileWidth_ = 0;
  std::uint32_t bandRows_ = 0;   // rows read together: a tile's or a strip's
  std::uint32_t bandStart_ = 0;  // the band's first row
  std::vector<unsigned char> band_;
  std::vector<unsigned char> tile_;  // one tile, or one plane's strip
};

}  // namespace

std::unique_ptr<PictureReader> openTiffReader(const std::string& path,
                                              int page) {
  return std::make_unique<TiffReader>(path, page);
}

}  // namespace zeb_tool
