/*
 * Reads gray and RGB Netpbm pictures as a stream of samples, and builds the header for writing
 * them. readHeader() must succeed before read(), since it sets the form, the size and the number
 * of samples that read() counts down. Both draw on one buffer, so raster bytes that arrived
 * together with the header are not lost. Faults found in the header come back as text, while those
 * met in the raster are thrown; parseNetpbm() runs both steps over memory and turns the exception
 * into text too.
 */
#include "pictures/netpbm/netpbm.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/errors.h"
#include "base/memory_bytes.h"

namespace zeb_tool {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

NetpbmReader::NetpbmReader(ByteSource& input, std::string failurePrefix)
    : input_(input),
      failurePrefix_(std::move(failurePrefix)),
      buffer_(kBufferSize) {}

// Makes sure that at least one unread byte is in buffer_. It refills only when all bytes are used
// up, so nothing unread is overwritten; false means that the input gave no more.
bool NetpbmReader::fill() {
  if (position_ < filled_) {
    return true;
  }
  filled_ = input_.read(buffer_.data(), buffer_.size());
  position_ = 0;
  taken_ += static_cast<std::int64_t>(filled_);
  return filled_ != 0;
}

bool NetpbmReader::nextByte(unsigned char& byte) {
  if (!fill()) {
    return false;
  }
  byte = buffer_[position_++];
  return true;
}

bool NetpbmReader::peekByte(unsigned char& byte) {
  if (!fill()) {
    return false;
  }
  byte = buffer_[position_];
  return true;
}

// White space and "#" comments up to the end of the line come between the
// header's and the plain raster's numbers.
void NetpbmReader::skipSpaceAndComments() {
  unsigned char c = 0;
  while (peekByte(c)) {
    if (isSpace(c)) {
      ++position_;
    } else if (c == '#') {
      // The line end itself is left to the outer loop, which skips it as white space.
      while (peekByte(c) && c != '\n' && c != '\r') {
        ++position_;
      }
    } else {
      break;
    }
  }
}

// False at the end of the data or on something that is not a digit.
bool NetpbmReader::number(std::uint64_t limit, std::uint64_t& value) {
  // The byte after the last digit is only peeked at and stays unread, which readRasterStart()
  // relies on to find the separator.
  skipSpaceAndComments();
  unsigned char c = 0;
  if (!peekByte(c) || c < '0' || c > '9') {
    return false;
  }
  value = 0;
  while (peekByte(c) && c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    // Checked at each digit, so a long run of digits cannot overflow: with a limit of 255, "3000"
    // fails at 300. The limits in use are small enough for one more digit to fit.
    if (value > limit) {
      return false;
    }
    ++position_;
  }
  return true;
}

bool NetpbmReader::readHeader(std::string& error) {
  // A plain raster skips the last step, as number() passes over any white space before the first
  // sample.
  return readKind(error) && readDimensions(error) &&
         (plain_ || readRasterStart(error));
}

bool NetpbmReader::readKind(std::string& error) {
  const char* const kNotNetpbm =
      "not a Netpbm picture (a PGM or PPM starts with P2, P3, P5 or P6)";
  unsigned char magic = 0;
  unsigned char kind = 0;
  if (!nextByte(magic) || magic != 'P' || !nextByte(kind)) {
    error = kNotNetpbm;
    return false;
  }
  switch (kind) {
    case '2':
      plain_ = true;
      channels_ = 1;
      return true;
    case '5':
      channels_ = 1;
      return true;
    case '3':
      plain_ = true;
      channels_ = 3;
      return true;
    case '6':
      channels_ = 3;
      return true;
    case '1':
    case '4':
      error = "a PBM (black and white) picture; give a PGM or PPM";
      return false;
    case '7':
      error = "a PAM picture; give a PGM or PPM";
      return false;
    default:
      error = kNotNetpbm;
      return false;
  }
}

bool NetpbmReader::readDimensions(std::string& error) {
  const std::uint64_t kMaxSide = std::numeric_limits<int>::max();
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // The maximum value may go up to 65535 here so that a 16-bit picture gets its own message below
  // and not that of a broken header.
  if (!number(kMaxSide, width) || !number(kMaxSide, height) ||
      !number(65535, maxValue_)) {
    error = "broken header: expected width, height and maximum value";
    return false;
  }
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) {
    error = "the picture has no pixels (" + size + ")";
    return false;
  }
  if (maxValue_ == 0) {
    error = "broken header: the maximum value is 0";
    return false;
  }
  if (maxValue_ > 255) {
    error = "16-bit samples (maximum value " + std::to_string(maxValue_) +
            "); only 8 bits a channel are supported";
    return false;
  }
  // Cannot wrap: both sides are at most INT_MAX and there are at most 3 channels, which stays
  // below 2^64.
  samples_ = width * height * static_cast<std::uint64_t>(channels_);
  if (samples_ > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    error = "the picture is too large (" + size + ")";
    return false;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return true;
}

bool NetpbmReader::readRasterStart(std::string& error) {
  // Exactly one white space character separates the header from the raster.
  unsigned char c = 0;
  // Only one byte may be taken, because a sample can look like white space too: a first sample of
  // 10 is the same byte as a line feed.
  if (!nextByte(c) || !isSpace(c)) {
    error = "broken header: no white space after the maximum value";
    return false;
  }
  const std::int64_t available = remaining();
  // A 4x4 PPM needs 48 bytes, so an input with 40 left is refused before any sample is read. With
  // an unknown size (-1) the check is passed over, and read() finds the cut when it gets there.
  if (available >= 0 && static_cast<std::uint64_t>(available) < samples_) {
    error = "the raster is cut short: " + std::to_string(available) + " of " +
            std::to_string(samples_) + " bytes";
    return false;
  }
  return true;
}

std::int64_t NetpbmReader::remaining() const {
  if (plain_) {
    return -1;  // how many bytes a sample takes shows only when it comes
  }
  const std::int64_t rest = input_.remaining();
  if (rest < 0) {
    return -1;
  }
  // Bytes already moved into buffer_ but not yet used still count. The minimum below leaves out
  // whatever follows the raster.
  const std::int64_t inHand =
      rest + static_cast<std::int64_t>(filled_ - position_);
  return std::min<std::int64_t>(
      inHand, static_cast<std::int64_t>(samples_ - delivered_));
}

void NetpbmReader::broken(const std::string& reason) const {
  throw CommandFailed(failurePrefix_ + reason);
}

std::size_t NetpbmReader::read(unsigned char* data, std::size_t size) {
  // Once all samples are delivered this is 0, and the returned 0 tells the caller that the raster
  // has ended.
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::uint64_t>(size, samples_ - delivered_));
  std::size_t count = 0;
  if (plain_) {
    for (; count < wanted; ++count) {
      std::uint64_t value = 0;
      // The limit makes a plain sample above the maximum value fail here; binary samples are
      // compared after they are copied.
      if (!number(maxValue_, value)) {
        broken("the raster ends or breaks after " +
               std::to_string(delivered_ + count) + " of " +
               std::to_string(samples_) + " samples");
      }
      data[count] = static_cast<unsigned char>(value);
    }
  } else {
    while (count < wanted) {
      if (!fill()) {
        broken(
            "the raster is cut short: " + std::to_string(delivered_ + count) +
            " of " + std::to_string(samples_) + " bytes");
      }
      const std::size_t piece = std::min(wanted - count, filled_ - position_);
      std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(position_),
                  piece, data + count);
      position_ += piece;
      count += piece;
    }
    // Has to come before the scaling, which gives a value within 0..255 only for samples up to
    // maxValue_.
    for (std::size_t i = 0; i < count; ++i) {
      if (data[i] > maxValue_) {
        broken("a sample is above the maximum value " +
               std::to_string(maxValue_));
      }
    }
  }
  if (maxValue_ != 255) {
    for (std::size_t i = 0; i < count; ++i) {
      // Rounded to the nearest, with the maximum value itself becoming 255: a sample of 1 with a
      // maximum of 2 gives (255 + 1) / 2 = 128.
      data[i] = static_cast<unsigned char>((data[i] * 255u + maxValue_ / 2) /
                                           maxValue_);
    }
  }
  // Raised only after the whole piece is done, which is why the messages above add `count` to it.
  delivered_ += count;
  return count;
}

bool parseNetpbm(const std::vector<unsigned char>& bytes, Picture& picture,
                 std::string& error) {
  MemorySource source(bytes, "the picture");
  NetpbmReader reader(source, std::string());
  if (!reader.readHeader(error)) {
    return false;
  }
  std::vector<unsigned char> samples(
      static_cast<std::size_t>(reader.width()) *
      static_cast<std::size_t>(reader.height()) *
      static_cast<std::size_t>(reader.channels()));
  try {
    readFully(reader, samples.data(), samples.size());
  } catch (const CommandFailed& failure) {
    error = failure.what();
    return false;
  }
  // Filled in only after the whole raster was read, so a failure leaves the caller's picture as it
  // was.
  picture.width = reader.width();
  picture.height = reader.height();
  picture.channels = reader.channels();
  picture.samples = std::move(samples);
  return true;
}

std::string netpbmHeader(int width, int height, int channels) {
  // For 16x16 gray this is "P5", "16 16" and "255" on a line each. The last line feed is the
  // single white space that must precede the raster, so the samples have to follow at once.
  return std::string(channels == 3 ? "P6" : "P5") + "\n" +
         std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

}  // namespace zeb_tool
