/*
 * Turns the bytes of a PGM or PPM file into a Picture and back. Parsing goes strictly forward
 * through a Reader that holds the position: the two kind bytes, three header numbers, the limits,
 * then the raster as text or raw bytes, and last the scaling to 255. The Picture is filled only
 * after every check has passed, so a failed parse leaves the caller's as it was. Writing needs no
 * scaling, because samples are already on the 0 to 255 scale.
 */
#include "netpbm.h"

#include <cstdint>
#include <limits>

namespace zeb_tool {

namespace {

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Reads the header's and the plain raster's numbers: white space and
// "#" comments up to the end of the line come between them.
class Reader {
 public:
  // Keeps a reference, so the bytes must outlive the reader.
  explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  // Does not test for the end; callers first make sure that the bytes are there. The same holds
  // for peek.
  void skip(std::size_t count) { position_ += count; }

  // False at the end of the data or on something that is not a digit.
  bool number(std::uint64_t limit, std::uint64_t& value) {
    skipSpaceAndComments();
    if (position_ >= bytes_.size() || bytes_[position_] < '0' ||
        bytes_[position_] > '9') {
      return false;
    }
    value = 0;
    while (position_ < bytes_.size() && bytes_[position_] >= '0' &&
           bytes_[position_] <= '9') {
      value = value * 10 + (bytes_[position_] - '0');
      // Tested after each digit, so the value never grows far past the limit. With limits up to
      // the largest int, the next step cannot overflow 64 bits.
      if (value > limit) {
        return false;
      }
      ++position_;
    }
    return true;
  }

  bool atEnd() const { return position_ >= bytes_.size(); }
  unsigned char peek() const { return bytes_[position_]; }

 private:
  void skipSpaceAndComments() {
    while (position_ < bytes_.size()) {
      if (isSpace(bytes_[position_])) {
        ++position_;
      } else if (bytes_[position_] == '#') {
        // Stops at the line end without taking it; the outer loop then skips it as white space and
        // can meet another comment.
        while (position_ < bytes_.size() && bytes_[position_] != '\n' &&
               bytes_[position_] != '\r') {
          ++position_;
        }
      } else {
        break;
      }
    }
  }

  const std::vector<unsigned char>& bytes_;
  std::size_t position_ = 0;
};

}  // namespace

bool parseNetpbm(const std::vector<unsigned char>& bytes, Picture& picture,
                 std::string& error) {
  if (bytes.size() < 2 || bytes[0] != 'P') {
    error = "not a Netpbm picture (a PGM or PPM starts with P2, P3, P5 or P6)";
    return false;
  }
  const char kind = static_cast<char>(bytes[1]);
  bool plain = false;
  int channels = 0;
  switch (kind) {
    case '2': plain = true; channels = 1; break;
    case '5': channels = 1; break;
    case '3': plain = true; channels = 3; break;
    case '6': channels = 3; break;
    case '1':
    case '4':
      error = "a PBM (black and white) picture; give a PGM or PPM";
      return false;
    case '7':
      error = "a PAM picture; give a PGM or PPM";
      return false;
    default:
      error = "not a Netpbm picture (a PGM or PPM starts with P2, P3, P5 or P6)";
      return false;
  }
  Reader reader(bytes);
  reader.skip(2);
  const std::uint64_t kMaxSide = std::numeric_limits<int>::max();
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t maxValue = 0;
  if (!reader.number(kMaxSide, width) || !reader.number(kMaxSide, height) ||
      !reader.number(65535, maxValue)) {
    error = "broken header: expected width, height and maximum value";
    return false;
  }
  if (width == 0 || height == 0) {
    error = "the picture has no pixels (" + std::to_string(width) + "x" +
            std::to_string(height) + ")";
    return false;
  }
  if (maxValue == 0) {
    error = "broken header: the maximum value is 0";
    return false;
  }
  if (maxValue > 255) {
    error = "16-bit samples (maximum value " + std::to_string(maxValue) +
            "); only 8 bits a channel are supported";
    return false;
  }
  // Each side is below 2^31, so even with 3 channels the product stays below 2^64 and cannot wrap
  // before the size test.
  const std::uint64_t sampleCount = width * height * channels;
  if (sampleCount > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    error = "the picture is too large (" + std::to_string(width) + "x" +
            std::to_string(height) + ")";
    return false;
  }
  std::vector<unsigned char> samples;
  samples.reserve(static_cast<std::size_t>(sampleCount));
  if (plain) {
    for (std::uint64_t i = 0; i < sampleCount; ++i) {
      std::uint64_t value = 0;
      // Passing maxValue as the limit also refuses samples above it, which the binary branch has
      // to check separately.
      if (!reader.number(maxValue, value)) {
        error = "the raster ends or breaks after " + std::to_string(i) + " of " +
                std::to_string(sampleCount) + " samples";
        return false;
      }
      samples.push_back(static_cast<unsigned char>(value));
    }
  } else {
    // Exactly one white space character separates the header from the raster.
    if (reader.atEnd() || !isSpace(reader.peek())) {
      error = "broken header: no white space after the maximum value";
      return false;
    }
    reader.skip(1);
    const std::size_t available = bytes.size() - reader.position();
    // Only a shortage is an error; bytes after the raster are ignored.
    if (available < sampleCount) {
      error = "the raster is cut short: " + std::to_string(available) + " of " +
              std::to_string(sampleCount) + " bytes";
      return false;
    }
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(reader.position());
    samples.assign(first, first + static_cast<std::ptrdiff_t>(sampleCount));
    for (unsigned char sample : samples) {
      if (sample > maxValue) {
        error = "a sample is above the maximum value " + std::to_string(maxValue);
        return false;
      }
    }
  }
  if (maxValue != 255) {
    for (unsigned char& sample : samples) {
      // Adding half of maxValue rounds to the nearest value: with a maximum of 100, sample 50
      // becomes (12750 + 50) / 100 = 128. A sample equal to the maximum becomes exactly 255, so
      // the result always fits a byte.
      sample = static_cast<unsigned char>((sample * 255u + maxValue / 2) / maxValue);
    }
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.channels = channels;
  picture.samples = std::move(samples);
  return true;
}

std::vector<unsigned char> formatNetpbm(const Picture& picture) {
  const std::string header = std::string(picture.channels == 3 ? "P6" : "P5") +
                             "\n" + std::to_string(picture.width) + " " +
                             std::to_string(picture.height) + "\n255\n";
  std::vector<unsigned char> bytes(header.begin(), header.end());
  // The samples are copied as they stand, so their count must match the width, height and channels
  // in the header.
  bytes.insert(bytes.end(), picture.samples.begin(), picture.samples.end());
  return bytes;
}

}  // namespace zeb_tool
