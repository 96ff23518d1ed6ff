/*
 * Decodes one strip of a TIFF row by row without holding its stored bytes whole. Control goes down
 * from readRow to the strip's decoder and comes back up through fill, which the decoder calls when
 * it has used up its last piece. Each decoder keeps its own state between calls, so a row may end
 * in the middle of a piece, a zlib block or an LZW string. Rows have to be asked for in order,
 * because the last one sets off the decoder's closing check. Damage and early ends come out as
 * PictureError naming the strip.
 */
#include "pictures/tiff/tiff_strip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "pictures/common/picture_codec.h"
#include "platform/c_stream.h"

namespace zeb_tool {

namespace {

// Stored bytes read at a time.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

std::string stripName(const StripPlace& place) {
  return "strip " + std::to_string(place.strip);
}

class PlainDecoder : public StripDecoder {
 public:
  explicit PlainDecoder(TiffStripStream& stream) : stream_(stream) {}
  std::size_t decode(unsigned char* out, std::size_t size) override {
    std::size_t given = 0;
    while (given < size) {
      // fill is asked only when the last piece is used up, since it overwrites the buffer data_
      // points into.
      if (left_ == 0) {
        left_ = stream_.fill(&data_);
        if (left_ == 0) {
          break;
        }
      }
      const std::size_t taken = std::min(left_, size - given);
      std::memcpy(out + given, data_, taken);
      data_ += taken;
      left_ -= taken;
      given += taken;
    }
    return given;
  }

 private:
  // Not owned: the stream owns its decoder, so the reference holds for the decoder's whole life.
  TiffStripStream& stream_;
  const unsigned char* data_ = nullptr;
  std::size_t left_ = 0;
};

class DeflateDecoder : public StripDecoder {
 public:
  DeflateDecoder(TiffStripStream& stream, const StripPlace& place)
      : stream_(stream), place_(place) {
    if (inflateInit(&z_) != Z_OK) {
      throw PictureError("zlib cannot start: out of memory");
    }
  }
  ~DeflateDecoder() override { inflateEnd(&z_); }
  // A copy would share zlib's inner state, and both destructors would then free it.
  DeflateDecoder(const DeflateDecoder&) = delete;
  DeflateDecoder& operator=(const DeflateDecoder&) = delete;

  std::size_t decode(unsigned char* out, std::size_t size) override {
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(size);
    while (z_.avail_out > 0 && !ended_) {
      // next_in points into the stream's one buffer, so a new piece may be fetched only once zlib
      // has taken all of the old one.
      if (z_.avail_in == 0) {
        const unsigned char* data = nullptr;
        z_.avail_in = static_cast<uInt>(stream_.fill(&data));
        z_.next_in = const_cast<Bytef*>(data);
        if (z_.avail_in == 0) {
          break;
        }
      }
      // Input and output both have room here, so inflate can move on and Z_OK is the one status to
      // continue with. Any other but Z_STREAM_END, a call for a preset dictionary included,
      // refuses the strip.
      const int status = inflate(&z_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
      } else if (status != Z_OK) {
        throw PictureError(
            stripName(place_) + " fails zlib's check (" +
            (z_.msg != nullptr ? z_.msg : std::to_string(status)) +
            "): it is damaged");
      }
    }
    return size - z_.avail_out;
  }

  // zlib checks the strip's data only at its end, past the last row.
  void finish() override {
    // Whatever decodes past the last row is thrown away. The loop is there to bring inflate to the
    // trailing checksum, where a mismatch throws from decode.
    unsigned char spare[256];
    while (!ended_ && decode(spare, sizeof spare) > 0) {
    }
  }

 private:
  TiffStripStream& stream_;
  StripPlace place_;
  // Zeroed because inflateInit reads the allocator and input fields; null allocators select zlib's
  // own.
  z_stream z_{};
  bool ended_ = false;
};

// TIFF's LZW: codes of 9 to 12 bits, the high bit first, each code's width
// growing one code early; 256 clears the table, 257 ends the strip.
class LzwDecoder : public StripDecoder {
 public:
  LzwDecoder(TiffStripStream& stream, const StripPlace& place)
      : stream_(stream), place_(place) {
    for (int code = 0; code < 256; ++code) {
      // Loaded by put after a string's first byte but never used as an index, as put stops by
      // length.
      prefix_[code] = kNoCode;
      last_[code] = static_cast<unsigned char>(code);
      first_[code] = static_cast<unsigned char>(code);
      length_[code] = 1;
    }
  }

  std::size_t decode(unsigned char* out, std::size_t size) override {
    std::size_t given = 0;
    while (given < size) {
      if (pending_ == 0 && !nextString()) {
        break;
      }
      const std::size_t taken = std::min(pending_, size - given);
      // Resumes where the last call stopped: a 10-byte string with room for 4 gives bytes 0 to 3,
      // leaves pending_ at 6, and goes on from byte 4 next time.
      std::memcpy(out + given, string_ + (stringLength_ - pending_), taken);
      pending_ -= taken;
      given += taken;
    }
    return given;
  }

 private:
  static constexpr int kClear = 256;
  static constexpr int kEnd = 257;
  static constexpr int kFirstFree = 258;
  static constexpr int kTableSize = 4096;
  static constexpr std::uint16_t kNoCode = 0xFFFF;

  [[noreturn]] void damaged(const std::string& what) const {
    throw PictureError(stripName(place_) + " " + what + ": it is damaged");
  }

  // The next code, or -1 when the stored bytes end first.
  int nextCode() {
    // Before a byte is added at most 11 bits are waiting, so at most 19 of the accumulator's 32
    // are in use. Older bits shift out at the top, and the mask below drops those already read.
    // Bits too few for a code at the strip's end are dropped.
    while (bits_ < width_) {
      if (left_ == 0) {
        if (ended_) {
          return -1;
        }
        left_ = stream_.fill(&data_);
        if (left_ == 0) {
          ended_ = true;
          return -1;
        }
        if (firstFill_) {
          // Only the strip's first two bytes can tell the order. An opening clear code, 256 in
          // nine bits, is stored low bit first as 00 and then a byte with its low bit set, but
          // high bit first as 80 and then a clear top bit.
          firstFill_ = false;
          // The codes of TIFF 5's LZW, low bit first, start so.
          if (left_ >= 2 && data_[0] == 0 && (data_[1] & 1) != 0) {
            throw PictureError(
                stripName(place_) +
                " is in the LZW code order of TIFF 5, which zeb reads only "
                "in strips of at most " +
                std::to_string(kPictureBufferLimit >> 20) + " MiB");
          }
        }
      }
      accumulator_ = (accumulator_ << 8) | *data_++;
      --left_;
      bits_ += 8;
    }
    bits_ -= width_;
    return static_cast<int>((accumulator_ >> bits_) & ((1u << width_) - 1));
  }

  // Decodes codes until one gives a string; false at the strip's end.
  bool nextString() {
    for (;;) {
      const int code = nextCode();
      if (code < 0 || code == kEnd) {
        return false;
      }
      if (code == kClear) {
        // The old entries stay in the arrays but count as gone, because codes above free_ are
        // refused.
        free_ = kFirstFree;
        width_ = 9;
        previous_ = -1;
        continue;
      }
      // The first code after a clear has no string before it, so it adds no entry and must be a
      // plain byte. The fields start out as a clear leaves them, so a strip need not open with
      // one.
      if (previous_ < 0) {
        if (code > 255) {
          damaged("starts with LZW code " + std::to_string(code) +
                  ", not a byte");
        }
        put(code);
        previous_ = code;
        return true;
      }
      // Keeps table reads to entries already written; the one code allowed beyond them is free_
      // itself, which is filled in just below.
      if (code > free_) {
        damaged("holds LZW code " + std::to_string(code) +
                ", beyond its table of " + std::to_string(free_));
      }
      if (free_ >= kTableSize) {
        damaged("overfills its LZW table without clearing it");
      }
      // A code not yet in the table is the previous string and its own
      // first byte.
      const unsigned char first =
          code == free_ ? first_[previous_] : first_[code];
      // After a clear, codes 65 and 258 show the special case: 258 equals free_, so its entry
      // becomes 65 followed by 65's own first byte, and the string given is 65, 65.
      prefix_[free_] = static_cast<std::uint16_t>(previous_);
      last_[free_] = first;
      first_[free_] = first_[previous_];
      length_[free_] = static_cast<std::uint16_t>(length_[previous_] + 1);
      ++free_;
      // Storing entry 510 makes free_ 511, and the next code is read with 10 bits, one entry
      // before 9 bits run out. The same happens at 1023 and 2047; 12 bits is the widest.
      if (free_ >= (1 << width_) - 1 && width_ < 12) {
        ++width_;
      }
      // Has to follow the storing of the entry, since code may be that very entry.
      put(code);
      previous_ = code;
      return true;
    }
  }

  // Follows the prefixes from the last byte back to the first, filling string_ from its end. If
  // 258 is 65, 66 and 259 is 258 plus 67, put(259) writes 67, 66, 65 into places 2, 1, 0.
  void put(int code) {
    stringLength_ = length_[code];
    for (int at = code, i = static_cast<int>(stringLength_) - 1; i >= 0;
         at = prefix_[at], --i) {
      string_[i] = last_[at];
    }
    pending_ = stringLength_;
  }

  TiffStripStream& stream_;
  StripPlace place_;
  const unsigned char* data_ = nullptr;
  std::size_t left_ = 0;
  bool ended_ = false;
  bool firstFill_ = true;
  std::uint32_t accumulator_ = 0;
  int bits_ = 0;
  int width_ = 9;
  int free_ = kFirstFree;
  int previous_ = -1;
  std::uint16_t prefix_[kTableSize];
  unsigned char last_[kTableSize];
  unsigned char first_[kTableSize];
  std::uint16_t length_[kTableSize];
  // Large enough for the longest string: each entry is one byte longer than an earlier string, so
  // entry 4095, the 3838th, has at most 3839 bytes.
  unsigned char string_[kTableSize];
  std::size_t stringLength_ = 0;
  std::size_t pending_ = 0;  // of string_'s bytes, not yet given
};

}  // namespace

TiffStripStream::TiffStripStream(std::FILE* file, const StripPlace& place,
                                 StripCodec codec, bool predictor,
                                 std::size_t rowBytes, int samples,
                                 std::uint32_t rows)
    : file_(file),
      place_(place),
      predictor_(predictor),
      rowBytes_(rowBytes),
      samples_(static_cast<std::size_t>(samples)),
      rowsInStrip_(rows),
      piece_(kPieceBytes) {
  // The decoders only store the reference to this half-built stream; their first call of fill
  // comes from readRow.
  switch (codec) {
    case StripCodec::kNone:
      decoder_ = std::make_unique<PlainDecoder>(*this);
      break;
    case StripCodec::kDeflate:
      decoder_ = std::make_unique<DeflateDecoder>(*this, place_);
      break;
    case StripCodec::kLzw:
      decoder_ = std::make_unique<LzwDecoder>(*this, place_);
      break;
  }
}

TiffStripStream::~TiffStripStream() = default;

// The pointer handed out is good until the next call, which reuses piece_. A strip of 150000 bytes
// comes as 65536, 65536 and 18928.
std::size_t TiffStripStream::fill(const unsigned char** data) {
  const std::uint64_t left = place_.size - read_;
  if (left == 0) {
    return 0;
  }
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(left, piece_.size()));
  if (!seekStream(file_, static_cast<std::int64_t>(place_.offset + read_),
                  SEEK_SET)) {
    throw PictureError(stripName(place_) + " starts at byte " +
                       std::to_string(place_.offset) +
                       ", which the file cannot be read at");
  }
  const std::size_t got = std::fread(piece_.data(), 1, wanted, file_);
  if (got != wanted) {
    throw PictureError(stripName(place_) +
                       " is cut short: the file ends after " +
                       std::to_string(read_ + got) + " of its " +
                       std::to_string(place_.size) + " bytes");
  }
  read_ += got;
  *data = piece_.data();
  return got;
}

void TiffStripStream::readRow(unsigned char* row) {
  std::size_t given = 0;
  while (given < rowBytes_) {
    const std::size_t more = decoder_->decode(row + given, rowBytes_ - given);
    if (more == 0) {
      throw PictureError(stripName(place_) + " ends in its row " +
                         std::to_string(rows_) + " (counted from 0): it is " +
                         "cut short or damaged");
    }
    given += more;
  }
  // Each sample was stored as its difference from the same channel one pixel to the left. Going
  // left to right adds to values already restored: with 3 samples, 10 20 30 1 2 3 becomes 10 20 30
  // 11 22 33. Sums wrap at 256, so 250 plus 10 gives 4.
  if (predictor_) {
    for (std::size_t i = samples_; i < rowBytes_; ++i) {
      row[i] = static_cast<unsigned char>(row[i] + row[i - samples_]);
    }
  }
  // The closing check can throw although this row is already filled in. A caller that stops before
  // the last row does not get here.
  if (++rows_ == rowsInStrip_) {
    decoder_->finish();
  }
}

}  // namespace zeb_tool
