// TIFF import: libtiff through the tool's one open of the file, with
// libtiff's allocations held to kPictureBufferLimit, and every warning
// about the file an error. A band of rows is decoded at a time: a strip (of
// each plane) or a row of tiles; a strip too large to hold, a row at a
// time.
#include <tiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/picture_file.h"
#include "pictures/row_picture_reader.h"
#include "pictures/tiff_picture.h"

namespace zeb_tool {

namespace {

std::FILE* fileOf(thandle_t handle) { return static_cast<std::FILE*>(handle); }

bool seekFile(std::FILE* file, std::int64_t offset, int whence) {
#if defined(_WIN32)
  return _fseeki64(file, offset, whence) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::int64_t tellFile(std::FILE* file) {
#if defined(_WIN32)
  return _ftelli64(file);
#else
  return static_cast<std::int64_t>(ftello(file));
#endif
}

tmsize_t readProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(
      std::fread(data, 1, static_cast<std::size_t>(size), fileOf(handle)));
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  std::FILE* const file = fileOf(handle);
  if (!seekFile(file, static_cast<std::int64_t>(offset), whence)) {
    return static_cast<toff_t>(-1);
  }
  return static_cast<toff_t>(tellFile(file));
}
int closeProc(thandle_t) { return 0; }  // the PictureFile closes it
toff_t sizeProc(thandle_t handle) {
  std::FILE* const file = fileOf(handle);
  const std::int64_t here = tellFile(file);
  if (here < 0 || !seekFile(file, 0, SEEK_END)) {
    return 0;
  }
  const std::int64_t end = tellFile(file);
  seekFile(file, here, SEEK_SET);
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
    if (!seekFile(file, 0, SEEK_END) || !seekFile(file, 0, SEEK_SET)) {
      throw PictureError(
          "a TIFF is read out of order, which a pipe cannot do; give it as a "
          "file");
    }
    handle_.tiff = TIFFClientOpenExt(path.c_str(), "rm", file, readProc,
                                     writeProc, seekProc, closeProc, sizeProc,
                                     mapProc, unmapProc, options_.get());
    tiff_ = handle_.tiff;
    if (tiff_ == nullptr) {
      fail();
    }
    choosePage(page);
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
          "a row of its tiles", "give one in strips or with smaller tiles");
    } else if (planar_) {
      bandRows_ = rowsPerStrip(height);
      requireBufferLimit(
          static_cast<std::uint64_t>(bandRows_) * shape_.rowBytes(),
          "the strips of its " + std::to_string(samples_) +
              " planes, read together,",
          "give one with interleaved channels or shorter strips");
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
      scanlines_ = (compression != COMPRESSION_NONE &&
                    compression != COMPRESSION_ADOBE_DEFLATE &&
                    compression != COMPRESSION_DEFLATE) ||
                   static_cast<std::uint64_t>(bandRows_) * shape_.rowBytes() >
                       kPictureBufferLimit;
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

  void choosePage(int page) {
    const tdir_t pages = TIFFNumberOfDirectories(tiff_);
    check();
    if (page == 0) {
      if (pages > 1) {
        throw PictureError(
            "a TIFF of " + std::to_string(pages) +
            " pages; name the one to import with --page N (1 to " +
            std::to_string(pages) + ")");
      }
      return;
    }
    if (static_cast<unsigned>(page) > pages) {
      throw PictureError("a TIFF of " + std::to_string(pages) +
                         (pages == 1 ? " page" : " pages") + " has no page " +
                         std::to_string(page));
    }
    if (TIFFSetDirectory(tiff_, static_cast<tdir_t>(page - 1)) != 1) {
      fail();
    }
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
          " samples a pixel; give gray, RGB, YCbCr or CMYK, 8 bits a channel");
    }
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
  TiffMessages messages_;
  TiffOptions options_;
  TiffHandle handle_;
  TIFF* tiff_ = nullptr;
  PictureShape shape_;
  int samples_ = 1;
  bool planar_ = false;
  bool tiled_ = false;
  bool scanlines_ = false;  // strips too large to hold, read a row at a time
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
