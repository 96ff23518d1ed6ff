// Imports arbitrary bytes as a picture through the zeb tool's own import
// path, into a bitmap of a scratch store that has the shape the picture's
// header declares, so that the decoders get past the shape check and into
// the raster. Each input is taken as a PNG, a TIFF or a Netpbm picture by
// its first bytes (a format this build lacks is skipped).
//
// What must hold: no crash, no sanitizer report, no exception but the
// tool's own failures, memory within the fuzzer's RSS limit whatever the
// picture declares, and an import that succeeds exactly when it leaves the
// bitmap's data complete: a failed one never leaves it looking whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/errors.h"
#include "names/name_check.h"
#include "pictures/common/picture_format.h"
#include "pictures/common/picture_transfer.h"
#include "store/bitmap_data.h"
#include "store/store.h"

namespace {

namespace fs = std::filesystem;
namespace zebi = kest::iface::zebi;
using zeb_tool::PictureColour;

const fs::path& scratch() {
  static const fs::path path = [] {
    const fs::path made =
        fs::temp_directory_path() /
        ("zeb-picture-fuzz-" + std::to_string(std::random_device{}()));
    fs::create_directories(made);
    return made;
  }();
  return path;
}

std::string extensionOf(const std::uint8_t* data, std::size_t size) {
  if (size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0) return ".png";
  if (size >= 2 &&
      (std::memcmp(data, "II", 2) == 0 || std::memcmp(data, "MM", 2) == 0)) {
    return ".tif";
  }
  return ".pgm";
}

zebi::BitmapType typeOf(PictureColour colour) {
  switch (colour) {
    case PictureColour::kRgb:
      return zebi::kBitmapTypeRgb;
    case PictureColour::kYcbcr:
      return zebi::kBitmapTypeYcc;
    case PictureColour::kCmyk:
      return zebi::kBitmapTypeCmyk;
    case PictureColour::kGray:
      break;
  }
  return zebi::kBitmapTypeGray;
}

// Stops the run with the input's name on standard error: libFuzzer keeps
// the input as a finding, and a replay test fails. (The tool's own
// diagnostics library is linked here, so the fuzz support's recording one,
// which replaces it, is not.)
void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "picture_import_fuzzer: failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string path =
      (scratch() / ("picture" + extensionOf(data, size))).string();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data),
               static_cast<std::streamsize>(size));
    require(file.good(), "the picture is written to the scratch folder");
  }
  zeb_tool::PictureFormat format;
  try {
    format = zeb_tool::pictureFormatOf(path);
  } catch (const zeb_tool::PictureError&) {
    return 0;  // a format this build lacks
  }
  // The second page when there are several, so that choosing one is
  // fuzzed too; the one page otherwise.
  const int page =
      format == zeb_tool::PictureFormat::kTiff && size % 2 == 1 ? 2 : 0;
  zeb_tool::PictureShape shape;
  try {
    shape = zeb_tool::openPictureReader(format, path, page)->shape();
  } catch (const zeb_tool::PictureError&) {
    return 0;  // refused at its header: import refuses it the same way
  } catch (const zeb_tool::CommandFailed&) {
    return 0;
  }
  zeb_tool::NameFields fields;
  fields.bitmapId = 1;
  fields.type = typeOf(shape.colour);
  fields.pixelWidth = shape.width;
  fields.pixelHeight = shape.height;
  const std::string store = (scratch() / "store").string();
  std::error_code error;
  fs::remove_all(store, error);
  {
    zeb_tool::Store created(store, zeb_tool::StoreCreation::kCreateWhenMissing,
                            zeb_tool::StoreLock::Mode::kExclusive,
                            zeb_tool::Recovery::kEveryBitmap);
    created.storage().newBitmap(zeb_tool::toBitmapInfo(fields));
  }
  zeb_tool::Store opened(store, zeb_tool::StoreCreation::kMustExist,
                         zeb_tool::StoreLock::Mode::kExclusive,
                         zeb_tool::Recovery::kWhenRequired);
  const zeb_tool::StoredBitmap& bitmap = opened.require(fields.bitmapId);
  bool imported = false;
  try {
    zeb_tool::importPicture(opened, bitmap, path, page);
    imported = true;
  } catch (const zeb_tool::CommandFailed&) {
  } catch (const zeb_tool::LibraryReported&) {
  }
  require(zeb_tool::checkData(opened, bitmap).complete() == imported,
          "an import succeeds exactly when it leaves the bitmap complete");
  return 0;
}
