/*
 * Maps a path's extension to a picture format and a format to its codec, with the formats on offer
 * fixed at compile time by ZEB_HAVE_PNG and ZEB_HAVE_TIFF. pictureFormatOf() refuses a lacking
 * format with the text of lackedFormats(), and createPictureWriter() and openPictureReader() rely
 * on that: for a lacking format their switches have no case of its own and go on to Netpbm.
 */
#include "pictures/common/picture_format.h"

#include <cctype>

#include "pictures/netpbm/netpbm_picture.h"
#if defined(ZEB_HAVE_PNG)
#include "pictures/png/png_picture.h"
#endif
#if defined(ZEB_HAVE_TIFF)
#include "pictures/tiff/tiff_picture.h"
#endif

namespace zeb_tool {

namespace {

#if defined(ZEB_HAVE_PNG)
// Constants beside the macros let the functions below test for a codec in ordinary code; only the
// includes and the codec calls need the preprocessor.
constexpr bool kHavePng = true;
#else
constexpr bool kHavePng = false;
#endif
#if defined(ZEB_HAVE_TIFF)
constexpr bool kHaveTiff = true;
#else
constexpr bool kHaveTiff = false;
#endif

// Netpbm depends on no build option, so it is there in every build.
bool available(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return kHavePng;
    case PictureFormat::kTiff:
      return kHaveTiff;
    case PictureFormat::kNetpbm:
      break;
  }
  return true;
}

}  // namespace

std::string lowerExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  // Both separators count on every platform, so that a dot in a folder's name is not taken for the
  // extension's: "a.b/c" gives an empty string, "a/b.PNG" gives "png".
  const std::size_t separator = path.find_last_of("/\\");
  if (dot == std::string::npos ||
      (separator != std::string::npos && dot < separator)) {
    return "";
  }
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    // tolower() takes only unsigned char values or EOF, and a char above 127 may be negative.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension;
}

const char* formatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return "PNG";
    case PictureFormat::kTiff:
      return "TIFF";
    case PictureFormat::kNetpbm:
      break;
  }
  return "PGM/PPM";
}

std::string lackedFormats() {
  if (kHavePng && kHaveTiff) {
    return "";
  }
  if (!kHavePng && !kHaveTiff) {
    return "this build of zeb lacks PNG and TIFF (it was built without libpng "
           "and "
           "libtiff); it has PGM and PPM";
  }
  // Exactly one of the two is lacking here, so having PNG means that TIFF is the one.
  return kHavePng
             ? "this build of zeb lacks TIFF (it was built without libtiff)"
             : "this build of zeb lacks PNG (it was built without libpng)";
}

std::string builtFormats() {
  std::string text = formatName(PictureFormat::kNetpbm);
  if (kHavePng) {
    text += std::string(", ") + formatName(PictureFormat::kPng);
  }
  if (kHaveTiff) {
    text += std::string(", ") + formatName(PictureFormat::kTiff);
  }
  return text;
}

PictureFormat pictureFormatOf(const std::string& path) {
  if (path.empty() || path == "-") {
    return PictureFormat::kNetpbm;
  }
  const std::string extension = lowerExtension(path);
  PictureFormat format = PictureFormat::kNetpbm;
  if (extension.empty() || extension == "pgm" || extension == "ppm" ||
      extension == "pnm") {
    format = PictureFormat::kNetpbm;
  } else if (extension == "png") {
    format = PictureFormat::kPng;
  } else if (extension == "tif" || extension == "tiff") {
    format = PictureFormat::kTiff;
  } else {
    throw PictureError(
        "cannot tell the picture format of '" + path +
        "' from its extension: give .pgm, .ppm, .pnm, .png, .tif or "
        ".tiff");
  }
  if (!available(format)) {
    // Reached only when the build lacks a format, so lackedFormats() has a sentence to add here.
    throw PictureError("'" + path + "' is a " + formatName(format) +
                       " picture, and " + lackedFormats());
  }
  return format;
}

std::unique_ptr<PictureWriter> createPictureWriter(PictureFormat format,
                                                   const std::string& path,
                                                   const PictureShape& shape) {
  switch (format) {
#if defined(ZEB_HAVE_PNG)
    case PictureFormat::kPng:
      return createPngWriter(path, shape);
#endif
#if defined(ZEB_HAVE_TIFF)
    case PictureFormat::kTiff:
      return createTiffWriter(path, shape);
#endif
    default:
      break;
  }
  return createNetpbmWriter(path, shape);
}

std::unique_ptr<PictureReader> openPictureReader(PictureFormat format,
                                                 const std::string& path,
                                                 int page) {
  // Only the TIFF reader is given the page; importPicture() refuses a nonzero page for the other
  // formats before it comes here.
  switch (format) {
#if defined(ZEB_HAVE_PNG)
    case PictureFormat::kPng:
      return openPngReader(path);
#endif
#if defined(ZEB_HAVE_TIFF)
    case PictureFormat::kTiff:
      return openTiffReader(path, page);
#endif
    default:
      break;
  }
  (void)page;
  return openNetpbmReader(path);
}

}  // namespace zeb_tool
