#include "pictures/picture_transfer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "names/bitmap_types.h"
#include "pictures/picture_file.h"
#include "pictures/picture_plan.h"
#include "pictures/picture_steps.h"
#include "platform/host_files.h"
#include "store/bitmap_data.h"
#include "zeb_host/path_text.h"

namespace zeb_tool {

namespace {

std::size_t bitmapRowBytes(const NameFields& fields) {
  return static_cast<std::size_t>(fields.pixelWidth) *
         static_cast<std::size_t>(
             bitmapTypeRow(static_cast<int>(fields.type))->bytesPerPixel);
}

// Whole rows, about kDataBufferSize of them.
int rowsPerBlock(std::size_t rowBytes) {
  return static_cast<int>(std::max<std::size_t>(
      1, kDataBufferSize / std::max<std::size_t>(1, rowBytes)));
}

// The bitmap's bytes, in pieces of any size, to whole picture rows; or
// passed on as they come to a writer that takes pieces, so that a row of
// any length goes through without being held.
class PictureSink : public ByteSink {
 public:
  PictureSink(const NameFields& fields, const PicturePlan& plan,
              PictureWriter& writer, std::string prefix)
      : fields_(fields),
        plan_(plan),
        writer_(writer),
        prefix_(std::move(prefix)),
        rowBytes_(bitmapRowBytes(fields)),
        block_(rowsPerBlock(rowBytes_)),
        pieces_(plan.preview == PreviewConversion::kNone &&
                writer.takesPieces()) {
    if (pieces_) {
      return;
    }
    rows_.resize(rowBytes_ * static_cast<std::size_t>(block_));
    if (plan.preview != PreviewConversion::kNone) {
      converted_.resize(static_cast<std::size_t>(fields.pixelWidth) * 3 *
                        static_cast<std::size_t>(block_));
    }
  }

  void write(const unsigned char* data, std::size_t size) override {
    if (pieces_) {
      pictureStep(prefix_, [&] { writer_.writePiece(data, size); });
      return;
    }
    while (size > 0) {
      const std::size_t taken = std::min(size, rows_.size() - filled_);
      std::memcpy(rows_.data() + filled_, data, taken);
      filled_ += taken;
      data += taken;
      size -= taken;
      if (filled_ == rows_.size()) {
        flush();
      }
    }
  }

  void finish() override {
    flush();
    pictureStep(prefix_, [&] { writer_.finish(); });
  }

 private:
  void flush() {
    const int count = static_cast<int>(filled_ / rowBytes_);
    if (count == 0) {
      return;
    }
    const unsigned char* picture = rows_.data();
    if (!converted_.empty()) {
      plan_.convert(rows_.data(), converted_.data(),
                    static_cast<std::size_t>(fields_.pixelWidth) *
                        static_cast<std::size_t>(count));
      picture = converted_.data();
    }
    pictureStep(prefix_, [&] { writer_.writeRows(picture, count); });
    filled_ = 0;
  }

  const NameFields& fields_;
  const PicturePlan& plan_;
  PictureWriter& writer_;
  std::string prefix_;
  std::size_t rowBytes_;
  int block_;
  bool pieces_;
  std::vector<unsigned char> rows_;
  std::vector<unsigned char> converted_;
  std::size_t filled_ = 0;
};

// PNG and TIFF rows are held whole by their libraries: a row beyond their
// limit is refused before any is allocated or the file is made.
void requireRowsFit(const NameFields& fields, const PicturePlan& plan) {
  if (plan.format == PictureFormat::kNetpbm) {
    return;
  }
  const std::size_t rowBytes =
      static_cast<std::size_t>(fields.pixelWidth) *
      static_cast<std::size_t>(samplesPerPixel(plan.colour));
  if (rowBytes <= kMaxCodecRowBytes) {
    return;
  }
  std::string message =
      "a " + std::string(formatName(plan.format)) + " row of bitmap " +
      std::to_string(fields.bitmapId) + " would be " +
      std::to_string(rowBytes) + " bytes, and " + formatName(plan.format) +
      " export takes rows of at most " + std::to_string(kMaxCodecRowBytes) +
      " bytes (its library holds whole rows in memory)";
  try {
    exportPlan(fields.type, PictureFormat::kNetpbm);
    message += "; a PGM or PPM takes rows of any length";
  } catch (const PictureError&) {
  }
  throw CommandFailed(message);
}

// Half a picture would look like a whole one to a viewer. Only a regular
// file goes: never a device such as /dev/full, nor what a link names.
void removeHalfPicture(const std::string& path) {
  std::error_code error;
  if (!isStandardStreamPath(path) &&
      std::filesystem::symlink_status(zeb_host::pathOfText(path), error)
              .type() == std::filesystem::file_type::regular) {
    std::filesystem::remove(zeb_host::pathOfText(path), error);
  }
}

}  // namespace

void requireExportable(const NameFields& fields, const std::string& path) {
  const PictureFormat format = formatOf(path);
  PicturePlan plan;
  pictureStep("", [&] { plan = exportPlan(fields.type, format); });
  requireRowsFit(fields, plan);
}

std::string exportPicture(Store& store, const StoredBitmap& bitmap,
                          const std::string& path) {
  const NameFields& fields = bitmap.fields;
  const PictureFormat format = formatOf(path);
  PicturePlan plan;
  pictureStep("", [&] { plan = exportPlan(fields.type, format); });
  requireRowsFit(fields, plan);
  PictureShape shape;
  shape.width = fields.pixelWidth;
  shape.height = fields.pixelHeight;
  shape.colour = plan.colour;
  shape.resolutionX = fields.resolutionX;
  shape.resolutionY = fields.resolutionY;
  shape.srgb = plan.preview != PreviewConversion::kNone;
  const std::string prefix = "cannot write '" + path + "': ";
  std::unique_ptr<PictureWriter> writer;
  try {
    writer = createPictureWriter(format, path, shape);
  } catch (const PictureFileError& error) {
    throw CommandFailed(error.what());  // not opened: nothing of it to remove
  } catch (const PictureError& error) {
    // Opened, and its header could not be written (a full disk, say).
    removeHalfPicture(path);
    throw CommandFailed(prefix + error.what());
  }
  try {
    PictureSink sink(fields, plan, *writer, prefix);
    copyBitmapTo(store, bitmap, sink);
    sink.finish();
  } catch (...) {
    writer.reset();
    removeHalfPicture(path);
    throw;
  }
  return sizeText(shape.width, shape.height) + " " + plan.kind();
}

}  // namespace zeb_tool
