/*
 * Encodes a thumbnail as a PNG held in a string. thumbnailPng() owns both the output and libpng's
 * structures; encode() drives libpng, whose callbacks put the bytes and the error message into
 * that one PngOutput. A failure inside libpng jumps back into encode(), which returns false, so
 * the structures are freed before PictureError is thrown.
 */
#include "pictures/png/thumbnail_png.h"

#include <png.h>

#include <csetjmp>

namespace zeb_tool {

namespace {

struct PngOutput {
  std::string bytes;
  std::string error = "libpng failed";
};

void appendBytes(png_structp png, png_bytep data, std::size_t size) {
  static_cast<PngOutput*>(png_get_io_ptr(png))
      ->bytes.append(reinterpret_cast<const char*>(data), size);
}

void noFlush(png_structp) {}

// libpng leaves by a long jump to the setjmp in encode(); nothing with a
// destructor lives between the two.
void onError(png_structp png, png_const_charp message) {
  static_cast<PngOutput*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// True when the picture was made; `out.error` says why otherwise.
bool encode(const Thumbnail& thumbnail, png_structp png, png_infop info,
            PngOutput& out) {
  // Gives 0 when first called and 1 when onError() jumps back, so it has to come before the calls
  // below that can fail.
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(thumbnail.width),
               static_cast<png_uint_32>(thumbnail.height), 8,
               thumbnail.colour == PictureColour::kGray ? PNG_COLOR_TYPE_GRAY
                                                        : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (thumbnail.preview) {
    // Must precede png_write_info(), which writes the chunks that come before the image data.
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  }
  png_write_info(png, info);
  // One byte a sample and no padding: row r starts at r * rowBytes.
  const std::size_t rowBytes =
      static_cast<std::size_t>(thumbnail.width) *
      static_cast<std::size_t>(samplesPerPixel(thumbnail.colour));
  for (int row = 0; row < thumbnail.height; ++row) {
    png_write_row(png, thumbnail.pixels.data() +
                           static_cast<std::size_t>(row) * rowBytes);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string thumbnailPng(const Thumbnail& thumbnail) {
  PngOutput out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onError, onWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // Noted now, because png_destroy_write_struct() sets `info` to null before the message is
  // chosen.
  const bool started = info != nullptr;
  const bool made = started && encode(thumbnail, png, info, out);
  png_destroy_write_struct(&png, &info);
  if (!made) {
    throw PictureError(started ? out.error
                               : "libpng cannot start: out of memory");
  }
  // A member of a local is not moved by a plain return, which would copy the bytes.
  return std::move(out.bytes);
}

}  // namespace zeb_tool
