#include "pictures/common/picture_transfer.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "names/bitmap_types.h"
#include "pictures/common/picture_file.h"
#include "pictures/common/picture_plan.h"
#include "pictures/common/picture_steps.h"
#include "pictures/png/png_resolution.h"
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
    const int count =
        rowBytes_ == 0 ? 0 : static_cast<int>(filled_ / rowBytes_);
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
// limit is refused before any is allocated or the file is made. A negative
// width is the data check's.
void requireRowsFit(const NameFields& fields, const PicturePlan& plan) {
  if (plan.format == PictureFormat::kNetpbm || fields.pixelWidth < 0) {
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

// A file name can say a size of 0: a picture has at least one pixel each
// way, and import refuses one that has none, so none is written. A negative
// size is the data check's (it holds no pixel data).
void requireSomePixels(const NameFields& fields) {
  if (fields.pixelWidth != 0 && fields.pixelHeight != 0) {
    return;
  }
  throw CommandFailed("bitmap " + std::to_string(fields.bitmapId) + " is " +
                      std::to_string(fields.pixelWidth) + "x" +
                      std::to_string(fields.pixelHeight) +
                      " pixels, and a picture has at least one pixel each "
                      "way: there is nothing to export");
}

// A resolution a PNG cannot say is written as the most it can, and said so.
void noteResolutionClamped(const NameFields& fields, const PicturePlan& plan,
                           const std::string& path) {
  if (plan.format != PictureFormat::kPng ||
      (fields.resolutionX <= kMaxPngDotsPerInch &&
       fields.resolutionY <= kMaxPngDotsPerInch)) {
    return;
  }
  std::cerr << "zeb: note: bitmap " << fields.bitmapId << "'s resolution "
            << fields.resolutionX << "x" << fields.resolutionY
            << " is more than a PNG can say (at most " << kMaxPngDotsPerInch
            << " dots per inch); '" << path << "' says "
            << kMaxPngPixelsPerMetre
            << " pixels a metre, the most a PNG can, for each that is more; "
               "a TIFF keeps any resolution\n";
}

}  // namespace

PicturePlan planExport(const NameFields& fields, const std::string& path) {
  const PictureFormat format = formatOf(path);
  PicturePlan plan;
  pictureStep("", [&] { plan = exportPlan(fields.type, format); });
  requireSomePixels(fields);
  requireRowsFit(fields, plan);
  return plan;
}

std::string exportPicture(Store& store, const StoredBitmap& bitmap,
                          const std::string& path, const PicturePlan& plan) {
  const NameFields& fields = bitmap.fields;
  PictureShape shape;
  shape.width = fields.pixelWidth;
  shape.height = fields.pixelHeight;
  shape.colour = plan.colour;
  shape.resolutionX = fields.resolutionX;
  shape.resolutionY = fields.resolutionY;
  shape.srgb = plan.preview != PreviewConversion::kNone;
  const std::string prefix = "cannot write '" + path + "': ";
  // A picture that fails at any step leaves what it was to replace as it
  // was: the writer's file is put in place only by its finish().
  std::unique_ptr<PictureWriter> writer;
  try {
    writer = createPictureWriter(plan.format, path, shape);
  } catch (const PictureFileError& error) {
    throw CommandFailed(error.what());
  } catch (const PictureError& error) {
    // Opened, and its header could not be written (a full disk, say).
    throw CommandFailed(prefix + error.what());
  }
  noteResolutionClamped(fields, plan, path);
  PictureSink sink(fields, plan, *writer, prefix);
  copyBitmapTo(store, bitmap, sink);
  sink.finish();
  return sizeText(shape.width, shape.height) + " " + plan.kind();
}

std::string exportPicture(Store& store, const StoredBitmap& bitmap,
                          const std::string& path) {
  return exportPicture(store, bitmap, path, planExport(bitmap.fields, path));
}

}  // namespace zeb_tool
