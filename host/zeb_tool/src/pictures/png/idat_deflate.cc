#include "pictures/png/idat_deflate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pictures/common/picture_codec.h"
#include "pictures/common/worker_threads.h"

namespace zeb_tool {

namespace {

// What deflate may reach back to: its window.
constexpr std::size_t kWindow = std::size_t{32} << 10;
// A zlib header for a 32 KiB window and the default level, which is what
// libpng's own stream would say.
constexpr unsigned char kZlibHeader[2] = {0x78, 0x9C};

void putBigEndian(unsigned char* bytes, std::uint32_t value) {
  bytes[0] = static_cast<unsigned char>(value >> 24);
  bytes[1] = static_cast<unsigned char>(value >> 16);
  bytes[2] = static_cast<unsigned char>(value >> 8);
  bytes[3] = static_cast<unsigned char>(value);
}

}  // namespace

IdatDeflate::IdatDeflate(std::FILE* file) : file_(file) {
  if (inflateInit(&stored_) != Z_OK) {
    throw PictureError("zlib cannot start: out of memory");
  }
  segments_.resize(static_cast<std::size_t>(workerThreads()));
  for (Segment& segment : segments_) {
    segment.rows.resize(kIdatSegment);
    // A sync flush may take a few bytes beyond deflate's bound, and the
    // last segment takes the stream's Adler-32 after it.
    segment.packed.resize(compressBound(kIdatSegment) + 64);
  }
  dictionary_.reserve(kWindow);
}

IdatDeflate::~IdatDeflate() { inflateEnd(&stored_); }

bool IdatDeflate::pass(const unsigned char* data, std::size_t size) {
  // Called from within libpng, whose frames no exception may cross.
  try {
    const std::size_t signature = std::min(size, signatureLeft_);
    write(data, signature);
    signatureLeft_ -= signature;
    chunks_.pass(data + signature, size - signature, *this);
  } catch (const std::bad_alloc&) {
    failure_ = "out of memory";
  }
  return !failed();
}

void IdatDeflate::header(const unsigned char* eight, std::uint32_t) {
  idat_ = std::memcmp(eight + 4, "IDAT", 4) == 0;
  if (idat_) {
    return;
  }
  // The first chunk after the image data: the new stream goes before it.
  if (stored_.total_in > 0 && !streamWritten_) {
    if (!storedEnded_) {
      failure_ = "libpng's image data ends before its stream does";
      return;
    }
    flushSegments(true);
  }
  write(eight, 8);
}

void IdatDeflate::data(const unsigned char* bytes, std::size_t size) {
  idat_ ? storedData(bytes, size) : write(bytes, size);
}

// An IDAT's CRC goes with its data; the new chunks have their own.
void IdatDeflate::crc(const unsigned char* bytes, std::size_t size) {
  if (!idat_) {
    write(bytes, size);
  }
}

void IdatDeflate::storedData(const unsigned char* data, std::size_t size) {
  stored_.next_in = const_cast<Bytef*>(data);
  stored_.avail_in = static_cast<uInt>(size);
  while (stored_.avail_in > 0 && !failed()) {
    if (storedEnded_) {
      failure_ = "libpng wrote image data after the end of its stream";
      return;
    }
    if (filled_ == 0 || segments_[filled_ - 1].size == kIdatSegment) {
      if (filled_ == segments_.size()) {
        flushSegments(false);
        if (failed()) {
          return;
        }
      }
      segments_[filled_++].size = 0;
    }
    Segment& segment = segments_[filled_ - 1];
    stored_.next_out = segment.rows.data() + segment.size;
    stored_.avail_out = static_cast<uInt>(kIdatSegment - segment.size);
    const int result = inflate(&stored_, Z_NO_FLUSH);
    segment.size = kIdatSegment - stored_.avail_out;
    if (result == Z_STREAM_END) {
      storedEnded_ = true;
    } else if (result != Z_OK) {
      failure_ = std::string("libpng's image data does not inflate: ") +
                 (stored_.msg != nullptr ? stored_.msg : "zlib failed");
    }
  }
}

void IdatDeflate::flushSegments(bool last) {
  if (last && filled_ == 0) {
    segments_[filled_++].size = 0;  // a last, empty block ends the stream
  }
  const std::size_t count = filled_;
  runOnThreads(count, [&](std::size_t i) { pack(i, last && i + 1 == count); });
  for (std::size_t i = 0; i < count && !failed(); ++i) {
    Segment& segment = segments_[i];
    if (!segment.failure.empty()) {
      failure_ = "cannot compress the image data: " + segment.failure;
      return;
    }
    if (last && i + 1 == count) {
      putBigEndian(segment.packed.data() + segment.packedSize, stored_.adler);
      segment.packedSize += 4;
    }
    writeChunk(segment.packed.data(), segment.packedSize);
  }
  // The next segment's dictionary: the end of the rows so far.
  const Segment& end = segments_[count - 1];
  const std::size_t kept = std::min(kWindow, end.size);
  dictionary_.assign(
      end.rows.begin() + static_cast<std::ptrdiff_t>(end.size - kept),
      end.rows.begin() + static_cast<std::ptrdiff_t>(end.size));
  filled_ = 0;
  streamWritten_ = last && !failed();
}

// On a thread of its own: reads the segment before it, writes its own.
void IdatDeflate::pack(std::size_t index, bool last) {
  Segment& segment = segments_[index];
  segment.failure.clear();
  const unsigned char* dictionary = dictionary_.data();
  std::size_t dictionarySize = dictionary_.size();
  if (index > 0) {
    const Segment& before = segments_[index - 1];
    dictionarySize = std::min(kWindow, before.size);
    dictionary = before.rows.data() + before.size - dictionarySize;
  }
  z_stream stream{};
  // libpng's own choice for filtered rows: the default level, Z_FILTERED.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8,
                   Z_FILTERED) != Z_OK) {
    segment.failure = "zlib cannot start: out of memory";
    return;
  }
  if (dictionarySize > 0) {
    deflateSetDictionary(&stream, dictionary,
                         static_cast<uInt>(dictionarySize));
  }
  stream.next_in = segment.rows.data();
  stream.avail_in = static_cast<uInt>(segment.size);
  stream.next_out = segment.packed.data();
  stream.avail_out = static_cast<uInt>(segment.packed.size() - 4);
  const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done =
      last ? result == Z_STREAM_END
           : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
  segment.packedSize = stream.total_out;
  if (!done) {
    segment.failure = stream.msg != nullptr ? stream.msg : "deflate failed";
  }
  deflateEnd(&stream);
}

void IdatDeflate::writeChunk(const unsigned char* data, std::size_t size) {
  const std::size_t head = started_ ? 0 : sizeof kZlibHeader;
  unsigned char header[8];
  putBigEndian(header, static_cast<std::uint32_t>(head + size));
  std::memcpy(header + 4, "IDAT", 4);
  uLong crc = crc32(0L, header + 4, 4);
  crc = crc32(crc, kZlibHeader, static_cast<uInt>(head));
  crc = crc32(crc, data, static_cast<uInt>(size));
  unsigned char trailer[4];
  putBigEndian(trailer, static_cast<std::uint32_t>(crc));
  write(header, sizeof header);
  write(kZlibHeader, head);
  write(data, size);
  write(trailer, sizeof trailer);
  started_ = true;
}

void IdatDeflate::write(const void* data, std::size_t size) {
  if (!failed() && size > 0 && std::fwrite(data, 1, size, file_) != size) {
    failure_ = "Write Error";  // libpng's own word for it
  }
}

}  // namespace zeb_tool
