// import: a picture's raster into a bitmap, read once, from a file, a pipe,
// a FIFO or standard input alike. The raster is handed to the bitmap's data
// path as it is decoded, so that it goes in as zeb write's data does: a
// picture that fits in the data path's first piece is read and checked whole
// (what the format keeps after its raster too) before the bitmap is
// touched, and one that fails after that leaves the bitmap short, which
// every command shows, and the message says so.
#include "pictures/common/picture_transfer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/errors.h"
#include "names/bitmap_types.h"
#include "pictures/common/picture_format.h"
#include "pictures/common/picture_plan.h"
#include "pictures/common/picture_steps.h"
#include "platform/host_files.h"
#include "store/bitmap_data.h"

namespace zeb_tool {

namespace {

// A picture's raster as the bitmap's bytes. Its end comes only once the
// reader's finish() has checked the rest of the file, so that the piece
// that completes the bitmap never goes in before the whole picture passed.
class PictureSource : public ByteSource {
 public:
  PictureSource(PictureReader& reader, std::string path)
      : reader_(reader),
        path_(std::move(path)),
        prefix_("cannot import " + pictureName(path_) + ": "),
        left_(static_cast<std::int64_t>(reader.shape().rowBytes()) *
              reader.shape().height) {}

  std::size_t read(unsigned char* data, std::size_t size) override {
    if (left_ == 0) {
      if (!finished_) {
        finished_ = true;
        pictureStep(prefix_, [&] { reader_.finish(); });
      }
      return 0;
    }
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), left_));
    pictureStep(prefix_, [&] { reader_.readSamples(data, count); });
    left_ -= static_cast<std::int64_t>(count);
    return count;
  }

  std::int64_t remaining() const override { return left_; }

  // As the size messages name their input.
  std::string name() const override {
    return isStandardStreamPath(path_) ? "standard input" : pictureName(path_);
  }

 private:
  PictureReader& reader_;
  std::string path_;
  std::string prefix_;
  std::int64_t left_;
  bool finished_ = false;
};

// The picture at `path`, its header checked against the bitmap.
std::unique_ptr<PictureReader> openFor(const NameFields& fields,
                                       const PicturePlan& plan,
                                       const std::string& path, int page) {
  std::unique_ptr<PictureReader> reader;
  pictureStep("cannot import " + pictureName(path) + ": ",
              [&] { reader = openPictureReader(plan.format, path, page); });
  const PictureShape& shape = reader->shape();
  if (shape.colour != plan.colour) {
    PicturePlan given = plan;
    given.colour = shape.colour;
    throw CommandFailed("bitmap " + std::to_string(fields.bitmapId) + " is " +
                        describeType(fields.type) + " and takes " +
                        articleOf(plan.kind()) + " " + plan.kind() +
                        " picture; " + pictureName(path) + " is " +
                        articleOf(given.kind()) + " " + given.kind());
  }
  if (shape.width != fields.pixelWidth || shape.height != fields.pixelHeight) {
    throw CommandFailed(pictureName(path) + " is " +
                        sizeText(shape.width, shape.height) + "; bitmap " +
                        std::to_string(fields.bitmapId) + " is " +
                        sizeText(fields.pixelWidth, fields.pixelHeight));
  }
  return reader;
}

}  // namespace

std::string importPicture(Store& store, const StoredBitmap& bitmap,
                          const std::string& path, int page) {
  const NameFields& fields = bitmap.fields;
  const PictureFormat format = formatOf(path);
  PicturePlan plan;
  pictureStep("cannot import " + pictureName(path) + " into bitmap " +
                  std::to_string(fields.bitmapId) + ": ",
              [&] { plan = importPlan(fields.type, format); });
  if (page != 0 && format != PictureFormat::kTiff) {
    throw CommandFailed("--page names a page of a TIFF; " + pictureName(path) +
                        " is " + articleOf(formatName(format)) + " " +
                        formatName(format) + " picture, which has one");
  }
  const std::unique_ptr<PictureReader> reader =
      openFor(fields, plan, path, page);
  PictureSource source(*reader, path);
  writeBitmapFrom(store, bitmap, source);
  return sizeText(fields.pixelWidth, fields.pixelHeight) + " " + plan.kind();
}

}  // namespace zeb_tool
