#include "pictures/png/png_picture.h"

#include <png.h>

#include "pictures/png/idat_deflate.h"
#include "pictures/common/picture_file.h"
#include "pictures/png/png_resolution.h"

namespace zeb_tool {

namespace {

// libpng reports errors by a long jump back to the setjmp of the call that
// failed: guarded() sets it around each step, and a step holds no object
// with a destructor, so that the jump skips nothing.
class PngCodec {
 protected:
  PngCodec() = default;
  // Here rather than in the writer, so that a constructor that throws
  // still frees them.
  ~PngCodec() { png_destroy_write_struct(&png_, &info_); }
  PngCodec(const PngCodec&) = delete;
  PngCodec& operator=(const PngCodec&) = delete;

  // Makes the structures; libpng's bytes go to `out`.
  void start(IdatDeflate& out) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, onError,
                                   onWarning);
    if (png_ == nullptr || (info_ = png_create_info_struct(png_)) == nullptr) {
      throw PictureError("libpng cannot start: out of memory");
    }
    guarded([&] { png_set_write_fn(png_, &out, writeData, flushData); });
  }

  // Runs `step`; throws PictureError when libpng failed in it.
  template <typename Step>
  void guarded(const Step& step) {
    if (setjmp(png_jmpbuf(png_))) {
      throw PictureError(error_);
    }
    step();
  }

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;

 private:
  static void onError(png_structp png, png_const_charp message) {
    static_cast<PngCodec*>(png_get_error_ptr(png))->error_ = message;
    png_longjmp(png, 1);
  }
  static void onWarning(png_structp, png_const_charp) {}

  // No object with a destructor lives here when png_error jumps.
  static void writeData(png_structp png, png_bytep data, std::size_t size) {
    auto* const out = static_cast<IdatDeflate*>(png_get_io_ptr(png));
    if (!out->pass(data, size)) {
      png_error(png, out->failure().c_str());
    }
  }
  // The file is flushed, and checked, as it is closed.
  static void flushData(png_structp) {}

  std::string error_ = "libpng failed";
};

int colourType(PictureColour colour) {
  return colour == PictureColour::kGray ? PNG_COLOR_TYPE_GRAY
                                        : PNG_COLOR_TYPE_RGB;
}

class PngWriter : public PictureWriter, private PngCodec {
 public:
  PngWriter(const std::string& path, const PictureShape& shape)
      : file_(path, PictureFile::Mode::kWrite),
        out_(file_.get()),
        shape_(shape) {
    start(out_);
    guarded([&] {
      // libpng refuses a picture wider or taller than a million pixels
      // unless told otherwise; the bitmaps' own limits apply.
      png_set_user_limits(png_, 0x7fffffffU, 0x7fffffffU);
      png_set_IHDR(png_, info_, static_cast<png_uint_32>(shape_.width),
                   static_cast<png_uint_32>(shape_.height), 8,
                   colourType(shape_.colour), PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      if (shape_.srgb) {
        // sRGB, with the gAMA and cHRM that stand for it in older readers.
        png_set_sRGB_gAMA_and_cHRM(png_, info_, PNG_sRGB_INTENT_PERCEPTUAL);
      }
      // Filters stay libpng's: adaptive filtering per row. libpng stores
      // the filtered rows, uncompressed, and `out_` deflates them on
      // several threads at libpng's own level (idat_deflate.h). libpng's
      // stored chunks of 256 KiB rather than 8: fewer calls.
      png_set_compression_level(png_, 0);
      png_set_compression_buffer_size(png_, 256 << 10);
      if (shape_.resolutionX > 0 && shape_.resolutionY > 0) {
        png_set_pHYs(png_, info_, pngPixelsPerMetre(shape_.resolutionX),
                     pngPixelsPerMetre(shape_.resolutionY),
                     PNG_RESOLUTION_METER);
      }
      png_write_info(png_, info_);
    });
  }

  void writeRows(const unsigned char* rows, int count) override {
    guarded([&] {
      for (int i = 0; i < count; ++i) {
        png_write_row(png_,
                      rows + static_cast<std::size_t>(i) * shape_.rowBytes());
      }
    });
  }

  void finish() override {
    guarded([&] { png_write_end(png_, nullptr); });
    file_.close();
  }

 private:
  PictureFile file_;
  IdatDeflate out_;
  PictureShape shape_;
};

}  // namespace

std::unique_ptr<PictureWriter> createPngWriter(const std::string& path,
                                               const PictureShape& shape) {
  return std::make_unique<PngWriter>(path, shape);
}

}  // namespace zeb_tool
