/*
 * Moves gray and RGB samples between Netpbm files and the picture interfaces without converting
 * them. The writer puts out the header while it is constructed, then appends samples in call order
 * until finish() ends the output. The reader parses the header in its constructor, so shape() is
 * ready before the first readSamples().
 */
#include "pictures/netpbm/netpbm_picture.h"

#include "pictures/netpbm/netpbm.h"
#include "platform/host_files.h"

namespace zeb_tool {

namespace {

class NetpbmWriter : public PictureWriter {
 public:
  NetpbmWriter(const std::string& path, const PictureShape& shape)
      : output_(path), shape_(shape) {
    const std::string header =
        netpbmHeader(shape.width, shape.height, samplesPerPixel(shape.colour));
    output_.write(reinterpret_cast<const unsigned char*>(header.data()),
                  header.size());
  }

  void writeRows(const unsigned char* rows, int count) override {
    output_.write(rows, shape_.rowBytes() * static_cast<std::size_t>(count));
  }

  // After the header the output is just the bytes appended in order, so a piece may end anywhere,
  // even inside a pixel.
  bool takesPieces() const override { return true; }
  void writePiece(const unsigned char* data, std::size_t size) override {
    output_.write(data, size);
  }

  void finish() override { output_.finish(); }

 private:
  HostOutput output_;
  PictureShape shape_;
};

class NetpbmPictureReader : public PictureReader {
 public:
  explicit NetpbmPictureReader(const std::string& path)
      : input_(path), reader_(input_, "cannot import '" + path + "': ") {
    std::string error;
    if (!reader_.readHeader(error)) {
      throw PictureError(error);
    }
    shape_.width = reader_.width();
    shape_.height = reader_.height();
    // Three channels make RGB; any other count is taken as gray.
    shape_.colour =
        reader_.channels() == 3 ? PictureColour::kRgb : PictureColour::kGray;
  }

  const PictureShape& shape() const override { return shape_; }

  // A raster cut short or broken throws the reader's CommandFailed.
  void readSamples(unsigned char* data, std::size_t size) override {
    if (readFully(reader_, data, size) != size) {
      throw PictureError("the raster ends early");
    }
  }

  // Whatever follows the raster (Netpbm allows further pictures) is not read.
  void finish() override {}

 private:
  // reader_ is built on input_, and members are initialised in declaration order, so input_ has to
  // stay declared first.
  HostInput input_;
  NetpbmReader reader_;
  PictureShape shape_;
};

}  // namespace

std::unique_ptr<PictureWriter> createNetpbmWriter(const std::string& path,
                                                  const PictureShape& shape) {
  return std::make_unique<NetpbmWriter>(path, shape);
}

std::unique_ptr<PictureReader> openNetpbmReader(const std::string& path) {
  return std::make_unique<NetpbmPictureReader>(path);
}

}  // namespace zeb_tool
