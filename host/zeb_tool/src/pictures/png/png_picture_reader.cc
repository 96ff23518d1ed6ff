// PNG import: libpng row by row, with every warning, benign error and
// zlib check an error, chunks that import does not use skipped unread, and
// rows checked against kPictureBufferLimit before libpng allocates them.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/common/picture_file.h"
#include "pictures/png/png_picture.h"
#include "pictures/png/png_zlib_check.h"
#include "pictures/common/row_picture_reader.h"

namespace zeb_tool {

namespace {

// A palette entry or a colour key, as samples of the picture.
struct Colour {
  unsigned char sample[3] = {};
  bool opaque = true;
};

std::string pixelText(std::size_t x, int y) {
  return "pixel " + std::to_string(x) + "," + std::to_string(y) +
         " (counted from 0,0 at the top left)";
}

// libpng's structures, freed on every way out, also of a constructor.
struct PngReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReadStructs() = default;
  ~PngReadStructs() {
    if (png != nullptr) {
      png_destroy_read_struct(&png, &info, nullptr);
    }
  }
  PngReadStructs(const PngReadStructs&) = delete;
  PngReadStructs& operator=(const PngReadStructs&) = delete;
};

class PngReader : public RowPictureReader {
 public:
  explicit PngReader(const std::string& path)
      : file_(path, PictureFile::Mode::kRead) {
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file_.get()) !=
            sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
      throw PictureError("not a PNG picture (no PNG signature)");
    }
    structs_.png = png_ =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    if (png_ == nullptr ||
        (structs_.info = info_ = png_create_info_struct(png_)) == nullptr) {
      throw PictureError("libpng cannot start: out of memory");
    }
    guarded([&] {
      png_set_read_fn(png_, this, readData);
      png_set_sig_bytes(png_, 8);
      // Damage is refused, never repaired or passed over.
      png_set_benign_errors(png_, 0);
      png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
#if defined(PNG_IGNORE_ADLER32)
      png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_OFF);
#endif
      // Only the raster, its palette and its transparency matter to import;
      // every other chunk is skipped through a small buffer, whatever size
      // it declares, and a chunk that declares more than a row may take is
      // refused before it is read.
      png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
      png_set_user_limits(png_, 0x7fffffffU, 0x7fffffffU);
      png_set_chunk_cache_max(png_, 16);
      png_set_chunk_malloc_max(png_, kPictureBufferLimit);
      png_read_info(png_, info_);
    });
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_get_IHDR(png_, info_, &width, &height, &depth_, &colourType_,
                 &interlace_, nullptr, nullptr);
    readLayout();
    requireBitmapSize(width, height, samplesPerPixel(shape_.colour));
    shape_.width = static_cast<int>(width);
    shape_.height = static_cast<int>(height);
    const std::uint64_t rawRow =
        static_cast<std::uint64_t>(width) * rawSamples_;
    requireBufferLimit(rawRow, "its rows", "give a narrower picture");
    if (interlace_ != PNG_INTERLACE_NONE) {
      // The picture and libpng's pointer to each of its rows.
      requireBufferLimit((rawRow + sizeof(png_bytep)) * height,
                         "an interlaced PNG is read whole, and its " +
                             std::to_string(width) + "x" +
                             std::to_string(height) + " pixels",
                         "give one that is not interlaced");
    }
    guarded([&] {
      if (depth_ < 8) {
        png_set_packing(png_);  // palette indices, one a byte
      }
      if (interlace_ != PNG_INTERLACE_NONE) {
        passes_ = png_set_interlace_handling(png_);
      }
      png_read_update_info(png_, info_);
    });
    raw_.resize(static_cast<std::size_t>(rawRow));
  }

  const PictureShape& shape() const override { return shape_; }

  void finish() override {
    // With no info struct libpng would skip the chunks after the image
    // data unread, an unknown critical one among them.
    guarded([&] { png_read_end(png_, info_); });
    check_.require();
    file_.close();
  }

 protected:
  void decodeRow(unsigned char* row) override {
    const std::size_t rawRow = raw_.size();
    const unsigned char* raw = nullptr;
    if (interlace_ != PNG_INTERLACE_NONE) {
      if (whole_.empty()) {
        readInterlaced();
      }
      raw = whole_.data() + static_cast<std::size_t>(rowsDecoded()) * rawRow;
    } else if (plain()) {
      guarded([&] { png_read_row(png_, row, nullptr); });
      raw = row;
    } else {
      guarded([&] { png_read_row(png_, raw_.data(), nullptr); });
      raw = raw_.data();
    }
    convert(raw, row);
  }

 private:
  // Samples as they are: nothing to map, strip or check.
  bool plain() const {
    return colourType_ != PNG_COLOR_TYPE_PALETTE &&
           rawSamples_ == samplesPerPixel(shape_.colour) && !keyed_;
  }

  // Adam7 fills every row in each of its passes: the whole picture is kept.
  void readInterlaced() {
    whole_.resize(raw_.size() * static_cast<std::size_t>(shape_.height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(shape_.height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
      rows[y] = whole_.data() + y * raw_.size();
    }
    guarded([&] {
      for (int pass = 0; pass < passes_; ++pass) {
        png_read_rows(png_, rows.data(), nullptr,
                      static_cast<png_uint_32>(rows.size()));
      }
    });
  }

  void readLayout() {
    if (depth_ != 8 && !(colourType_ == PNG_COLOR_TYPE_PALETTE && depth_ < 8)) {
      throw PictureError(std::to_string(depth_) +
                         "-bit samples; only 8 bits a channel are supported");
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    const bool transparency =
        png_get_tRNS(png_, info_, &alphas, &alphaCount, &key) & PNG_INFO_tRNS;
    switch (colourType_) {
      case PNG_COLOR_TYPE_GRAY:
      case PNG_COLOR_TYPE_RGB:
        rawSamples_ = colourType_ == PNG_COLOR_TYPE_GRAY ? 1 : 3;
        shape_.colour =
            rawSamples_ == 1 ? PictureColour::kGray : PictureColour::kRgb;
        if (transparency && key != nullptr) {
          // One colour is transparent; a key beyond 8 bits matches no pixel.
          const png_uint_16 values[3] = {
              rawSamples_ == 1 ? key->gray : key->red, key->green, key->blue};
          keyed_ = true;
          for (int i = 0; i < rawSamples_; ++i) {
            keyed_ = keyed_ && values[i] <= 255;
            key_.sample[i] = static_cast<unsigned char>(values[i]);
          }
        }
        return;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
      case PNG_COLOR_TYPE_RGB_ALPHA:
        rawSamples_ = colourType_ == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 4;
        shape_.colour =
            rawSamples_ == 2 ? PictureColour::kGray : PictureColour::kRgb;
        return;
      case PNG_COLOR_TYPE_PALETTE:
        break;
      default:
        throw PictureError("a PNG of colour type " +
                           std::to_string(colourType_));
    }
    png_colorp entries = nullptr;
    int count = 0;
    if (!(png_get_PLTE(png_, info_, &entries, &count) & PNG_INFO_PLTE) ||
        count <= 0) {
      throw PictureError("a palette PNG without its palette");
    }
    rawSamples_ = 1;
    bool gray = true;
    palette_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      Colour& colour = palette_[static_cast<std::size_t>(i)];
      colour.sample[0] = entries[i].red;
      colour.sample[1] = entries[i].green;
      colour.sample[2] = entries[i].blue;
      colour.opaque = !transparency || alphas == nullptr || i >= alphaCount ||
                      alphas[i] == 255;
      gray = gray && entries[i].red == entries[i].green &&
             entries[i].red == entries[i].blue;
    }
    // A palette of grays holds a gray picture; any colour makes it RGB.
    shape_.colour = gray ? PictureColour::kGray : PictureColour::kRgb;
  }

  void convert(const unsigned char* raw, unsigned char* row) const {
    const std::size_t width = static_cast<std::size_t>(shape_.width);
    const int y = rowsDecoded();
    const std::size_t samples =
        static_cast<std::size_t>(samplesPerPixel(shape_.colour));
    if (colourType_ == PNG_COLOR_TYPE_PALETTE) {
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t index = raw[x];
        if (index >= palette_.size()) {
          throw PictureError(pixelText(x, y) + " is colour " +
                             std::to_string(index) + " of a palette of " +
                             std::to_string(palette_.size()));
        }
        if (!palette_[index].opaque) {
          throw notOpaque(x, y);
        }
        std::memcpy(row + x * samples, palette_[index].sample, samples);
      }
      return;
    }
    if (rawSamples_ != static_cast<int>(samples)) {
      // An alpha channel, last: it must say opaque everywhere.
      const std::size_t step = samples + 1;
      for (std::size_t x = 0; x < width; ++x) {
        if (raw[x * step + samples] != 255) {
          throw notOpaque(x, y);
        }
        std::memcpy(row + x * samples, raw + x * step, samples);
      }
      return;
    }
    if (keyed_) {
      for (std::size_t x = 0; x < width; ++x) {
        if (std::memcmp(raw + x * samples, key_.sample, samples) == 0) {
          throw notOpaque(x, y);
        }
      }
    }
    if (raw != row) {
      std::memcpy(row, raw, width * samples);
    }
  }

  static PictureError notOpaque(std::size_t x, int y) {
    return PictureError(
        pixelText(x, y) +
        " is not opaque; import takes a PNG with transparency only when "
        "every pixel is opaque");
  }

  // libpng reports errors by a long jump back to the setjmp of the call
  // that failed: guarded() sets it around each step, and a step holds no
  // object with a destructor, so that the jump skips nothing.
  template <typename Step>
  void guarded(const Step& step) {
    if (setjmp(png_jmpbuf(png_))) {
      // libpng's own reader says no more than this when the file ends early.
      throw PictureError(error_ == "Read Error" ? "the PNG is cut short"
                                                : error_);
    }
    step();
  }

  static void readData(png_structp png, png_bytep data, std::size_t size) {
    auto* const reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (std::fread(data, 1, size, reader->file_.get()) != size) {
      png_error(png, "Read Error");
    }
    reader->check_.pass(data, size);
  }

  static void onError(png_structp png, png_const_charp message) {
    static_cast<PngReader*>(png_get_error_ptr(png))->error_ = message;
    png_longjmp(png, 1);
  }
  // A warning while reading is about the file, and the file is refused.
  static void onWarning(png_structp png, png_const_charp message) {
    png_error(png, message);
  }

  PictureFile file_;
  ZlibCheck check_;
  PngReadStructs structs_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::string error_ = "libpng failed";
  PictureShape shape_;
  int depth_ = 0;
  int colourType_ = 0;
  int interlace_ = 0;
  int passes_ = 1;
  int rawSamples_ = 1;  // a pixel's bytes as libpng gives them
  bool keyed_ = false;  // a colour key in tRNS
  Colour key_;
  std::vector<Colour> palette_;
  std::vector<unsigned char> raw_;    // a row as libpng gives it
  std::vector<unsigned char> whole_;  // an interlaced picture
};

}  // namespace

std::unique_ptr<PictureReader> openPngReader(const std::string& path) {
  return std::make_unique<PngReader>(path);
}

}  // namespace zeb_tool
