/*
 * Writes a picture to a TIFF file through libtiff, one row at a time. The constructor sets the
 * tags that describe the picture, writeRows appends rows from top to bottom, and finish flushes
 * and closes the file. libtiff's error messages pass through one shared string, which failTiff
 * turns into a PictureError. Handlers, file and writer are tied together by lifetime, so a failure
 * at any step closes the file and puts the earlier handlers back.
 */
#include "pictures/tiff_picture.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

#include "pictures/picture_file.h"

namespace zeb_tool {

namespace {

// libtiff tells errors to a handler, not to the caller; the tool runs one
// picture at a time, so the latest message is the one to give.
std::string& lastTiffError() {
  static std::string message;
  return message;
}

void onTiffError(const char* module, const char* format, va_list arguments) {
  // A longer message is cut to 511 characters.
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  lastTiffError() = text;
  (void)module;
}

void onTiffWarning(const char*, const char*, va_list) {}

// Installs the handlers for as long as a picture is open.
class TiffHandlers {
 public:
  // libtiff's handlers belong to the whole process, and setting one returns the one before it,
  // kept here for the destructor. Lifetimes of two such objects must therefore nest.
  TiffHandlers()
      : error_(TIFFSetErrorHandler(onTiffError)),
        warning_(TIFFSetWarningHandler(onTiffWarning)) {
    // Clears what an earlier picture left, so a failure without a message does not show an old
    // one.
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

// Closes the file on every way out.
class TiffFile {
 public:
  TiffFile(const std::string& path, const char* mode) : tiff_(TIFFOpen(path.c_str(), mode)) {
    if (tiff_ == nullptr) {
      failTiff();
    }
  }
  // Finds the file still open when finish did not run, for instance after a failed row. Nothing
  // reports how this closing went.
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
    // Cleared first, so that the destructor does not close the file again when failTiff throws
    // below. From here on get() gives null, and no row may follow.
    tiff_ = nullptr;
    // TIFFClose returns nothing, so flushing separately is what lets a failed write be noticed.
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
      : file_(path, "w"), shape_(shape) {
    TIFF* const tiff = file_.get();
    // Stops at the first tag refused. TIFFDefaultStripSize works from the size of a row, so it
    // comes after the width, sample and layout tags. The casts matter, because TIFFSetField takes
    // variable arguments and reads them by the tag's own type.
    const bool set =
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(shape.width)) &&
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(shape.height)) &&
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel(shape.colour)) &&
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometricOf(shape.colour)) &&
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression()) &&
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)) &&
        setColourTags(tiff) && setResolutions(tiff);
    if (!set) {
      failTiff();
    }
  }

  void writeRows(const unsigned char* rows, int count) override {
    // row_ runs on between calls: after 10 rows, a call with 6 writes rows 10 to 15.
    for (int i = 0; i < count; ++i, ++row_) {
      // libtiff takes a writable pointer but only reads the row when the
      // picture is neither byte-swapped nor predicted, as here.
      void* const data = const_cast<unsigned char*>(rows) +
                         static_cast<std::size_t>(i) * shape_.rowBytes();
      if (TIFFWriteScanline(file_.get(), data, static_cast<std::uint32_t>(row_), 0) != 1) {
        failTiff();
      }
    }
  }

  void finish() override { file_.close(); }

 private:
  static std::uint16_t compression() {
    // Deflate may have been left out when libtiff was built; the rows are then stored
    // uncompressed.
    return TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? COMPRESSION_ADOBE_DEFLATE
                                                            : COMPRESSION_NONE;
  }

  bool setColourTags(TIFF* tiff) const {
    if (shape_.colour == PictureColour::kCmyk) {
      return TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK) == 1;
    }
    if (shape_.colour == PictureColour::kYcbcr) {
      // The Rec. 601 luma weights, then a black and white pair for each channel: Y over the full 0
      // to 255, Cb and Cr centred on 128.
      static float coefficients[3] = {0.299f, 0.587f, 0.114f};
      static float blackWhite[6] = {0.0f, 255.0f, 128.0f, 255.0f, 128.0f, 255.0f};
      // TIFF's default subsampling is 2 by 2, so 1 by 1 must be stated for rows that hold every
      // pixel's chroma.
      return TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1) &&
             TIFFSetField(tiff, TIFFTAG_YCBCRCOEFFICIENTS, coefficients) &&
             TIFFSetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, blackWhite);
    }
    return true;
  }

  bool setResolutions(TIFF* tiff) const {
    // One missing value leaves out both: 300 by 0 writes no resolution at all.
    if (shape_.resolutionX <= 0 || shape_.resolutionY <= 0) {
      return true;  // unknown: TIFF has no way to say so but leaving them out
    }
    return TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(shape_.resolutionX)) &&
           TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(shape_.resolutionY)) &&
           TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }

  // Declared before file_, so the handlers are in place when TIFFOpen runs and stay until the file
  // is closed.
  TiffHandlers handlers_;
  TiffFile file_;
  PictureShape shape_;
  int row_ = 0;
};

}  // namespace

// The caller must call finish after the last row; that is where a failure to write the directory
// is reported.
std::unique_ptr<PictureWriter> createTiffWriter(const std::string& path,
                                                const PictureShape& shape) {
  PictureFile(path, PictureFile::Mode::kWrite).close();  // the usual message when it cannot
  return std::make_unique<TiffWriter>(path, shape);
}

}  // namespace zeb_tool
