#include "pictures/tiff/tiff_picture.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "pictures/common/picture_file.h"
#include "platform/c_stream.h"
#include "pictures/tiff/strip_deflate.h"
#include "pictures/common/worker_threads.h"

namespace zeb_tool {

namespace {

// libtiff tells errors to a handler, not to the caller; the tool runs one
// picture at a time, so the latest message is the one to give.
std::string& lastTiffError() {
  static std::string message;
  return message;
}

void onTiffError(const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  lastTiffError() = text;
  (void)module;
}

void onTiffWarning(const char*, const char*, va_list) {}

// Installs the handlers for as long as a picture is open.
class TiffHandlers {
 public:
  TiffHandlers()
      : error_(TIFFSetErrorHandler(onTiffError)),
        warning_(TIFFSetWarningHandler(onTiffWarning)) {
    lastTiffError() = "libtiff failed";
  }
  ~TiffHandlers() {
    TIFFSetErrorHandler(error_);
    TIFFSetWarningHandler(warning_);
  }
  TiffHandlers(const TiffHandlers&) = delete;
  TiffHandlers& operator=(const TiffHandlers&) = delete;

 private:
  TIFFErrorHandler error_;
  TIFFErrorHandler warning_;
};

[[noreturn]] void failTiff() { throw PictureError(lastTiffError()); }

std::uint16_t photometricOf(PictureColour colour) {
  switch (colour) {
    case PictureColour::kGray:
      return PHOTOMETRIC_MINISBLACK;
    case PictureColour::kRgb:
      return PHOTOMETRIC_RGB;
    case PictureColour::kYcbcr:
      return PHOTOMETRIC_YCBCR;
    case PictureColour::kCmyk:
      return PHOTOMETRIC_SEPARATED;
  }
  return PHOTOMETRIC_MINISBLACK;
}

// libtiff's file access, on the picture's own stream: the file beside the
// target that is put in place only when the picture is whole.
tmsize_t readProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(std::fread(data, 1,
                                          static_cast<std::size_t>(size),
                                          static_cast<std::FILE*>(handle)));
}

tmsize_t writeProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(std::fwrite(data, 1,
                                           static_cast<std::size_t>(size),
                                           static_cast<std::FILE*>(handle)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int origin) {
  std::FILE* const file = static_cast<std::FILE*>(handle);
  if (!seekStream(file, static_cast<std::int64_t>(offset), origin)) {
    return static_cast<toff_t>(-1);
  }
  return static_cast<toff_t>(streamPosition(file));
}

int closeProc(thandle_t) { return 0; }  // the PictureFile closes it

toff_t sizeProc(thandle_t handle) {
  std::FILE* const file = static_cast<std::FILE*>(handle);
  const std::int64_t here = streamPosition(file);
  if (here < 0 || !seekStream(file, 0, SEEK_END)) {
    return 0;
  }
  const std::int64_t size = streamPosition(file);
  seekStream(file, here, SEEK_SET);
  return static_cast<toff_t>(size < 0 ? 0 : size);
}

int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// Closes the TIFF on every way out; the file under it stays open.
class TiffFile {
 public:
  TiffFile(const std::string& path, std::FILE* file)
      : tiff_(TIFFClientOpen(path.c_str(), "w", file, readProc, writeProc,
                             seekProc, closeProc, sizeProc, mapProc,
                             unmapProc)) {
    if (tiff_ == nullptr) {
      failTiff();
    }
  }
  ~TiffFile() {
    if (tiff_ != nullptr) {
      TIFFClose(tiff_);
    }
  }
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  TIFF* get() const { return tiff_; }
  // Closing writes the directory, so a failure here is a failed picture.
  void close() {
    TIFF* const tiff = tiff_;
    tiff_ = nullptr;
    const bool flushed = TIFFFlush(tiff) == 1;
    TIFFClose(tiff);
    if (!flushed) {
      failTiff();
    }
  }

 private:
  TIFF* tiff_;
};

class TiffWriter : public PictureWriter {
 public:
  TiffWriter(const std::string& path, const PictureShape& shape)
      : picture_(path, PictureFile::Mode::kWriteWithSeeks),
        file_(path, picture_.get()),
        shape_(shape) {
    TIFF* const tiff = file_.get();
    const bool set =
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH,
                     static_cast<std::uint32_t>(shape.width)) &&
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH,
                     static_cast<std::uint32_t>(shape.height)) &&
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL,
                     samplesPerPixel(shape.colour)) &&
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometricOf(shape.colour)) &&
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
        // Deflate at zlib's default level over the differences of
        // neighbouring samples, what makes photographs and gradients small
        // (done here, by strip_deflate.h).
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip()) &&
        setColourTags(tiff) && setResolutions(tiff);
    if (!set) {
      failTiff();
    }
    // Strips in flight: one a thread, and no more than kBatchBytes of them
    // unless one strip is more.
    constexpr std::size_t kBatchBytes = 8 << 20;
    stripBytes_ = static_cast<std::size_t>(rowsPerStrip()) * shape_.rowBytes();
    const std::size_t strips =
        std::clamp<std::size_t>(kBatchBytes / stripBytes_, 1,
                                static_cast<std::size_t>(workerThreads()));
    batch_.resize(strips);
    for (DeflateStrip& strip : batch_) {
      strip.rows.resize(stripBytes_);
      strip.packed.resize(packedCapacity(stripBytes_));
    }
  }

  // The rows fill strips; a batch of full strips is compressed at once
  // (strip_deflate.h) and written in order, as libtiff's own codec would
  // have written them.
  void writeRows(const unsigned char* rows, int count) override {
    const std::size_t rowBytes = shape_.rowBytes();
    for (int i = 0; i < count; ++i) {
      DeflateStrip& strip = batch_[filled_];
      std::copy_n(rows + static_cast<std::size_t>(i) * rowBytes, rowBytes,
                  strip.rows.begin() + static_cast<std::ptrdiff_t>(strip.size));
      strip.size += rowBytes;
      if (strip.size == stripBytes_ && ++filled_ == batch_.size()) {
        writeBatch();
      }
    }
  }

  void finish() override {
    if (filled_ < batch_.size() && batch_[filled_].size > 0) {
      ++filled_;  // the last strip, short
    }
    writeBatch();
    file_.close();
    picture_.close();
  }

 private:
  void writeBatch() {
    deflateStrips(batch_, filled_, shape_.rowBytes(),
                  samplesPerPixel(shape_.colour));
    for (std::size_t i = 0; i < filled_; ++i) {
      DeflateStrip& strip = batch_[i];
      if (TIFFWriteRawStrip(file_.get(), strip_++, strip.packed.data(),
                            static_cast<tmsize_t>(strip.packedSize)) < 0) {
        failTiff();
      }
      strip.size = 0;
    }
    filled_ = 0;
  }

  // Strips of about kStripBytes: deflate restarts at each, so short strips
  // cost size, and a reader holds one whole.
  std::uint32_t rowsPerStrip() const {
    constexpr std::size_t kStripBytes = 256 << 10;
    const std::size_t rows = std::max<std::size_t>(
        1, kStripBytes / std::max<std::size_t>(1, shape_.rowBytes()));
    return static_cast<std::uint32_t>(std::min<std::size_t>(
        rows, static_cast<std::size_t>(std::max(shape_.height, 1))));
  }

  bool setColourTags(TIFF* tiff) const {
    if (shape_.colour == PictureColour::kCmyk) {
      return TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK) == 1;
    }
    if (shape_.colour == PictureColour::kYcbcr) {
      static float coefficients[3] = {0.299f, 0.587f, 0.114f};
      static float blackWhite[6] = {0.0f,   255.0f, 128.0f,
                                    255.0f, 128.0f, 255.0f};
      return TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1) &&
             TIFFSetField(tiff, TIFFTAG_YCBCRCOEFFICIENTS, coefficients) &&
             TIFFSetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, blackWhite);
    }
    return true;
  }

  bool setResolutions(TIFF* tiff) const {
    if (shape_.resolutionX <= 0 || shape_.resolutionY <= 0) {
      return true;  // unknown: TIFF has no way to say so but leaving them out
    }
    return TIFFSetField(tiff, TIFFTAG_XRESOLUTION,
                        static_cast<double>(shape_.resolutionX)) &&
           TIFFSetField(tiff, TIFFTAG_YRESOLUTION,
                        static_cast<double>(shape_.resolutionY)) &&
           TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }

  TiffHandlers handlers_;
  PictureFile picture_;
  TiffFile file_;
  PictureShape shape_;
  std::size_t stripBytes_ = 0;
  std::vector<DeflateStrip> batch_;
  std::size_t filled_ = 0;   // strips of batch_ that are full
  std::uint32_t strip_ = 0;  // the next strip of the file
};

}  // namespace

std::unique_ptr<PictureWriter> createTiffWriter(const std::string& path,
                                                const PictureShape& shape) {
  return std::make_unique<TiffWriter>(path, shape);
}

}  // namespace zeb_tool
