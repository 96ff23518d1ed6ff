/*
 * Turns strips of rows into zlib streams, several at a time. For each strip a job first replaces
 * the samples by differences in place, then deflates them in one call into a buffer the caller has
 * sized with packedCapacity(). Failures travel back as strings and become one exception on the
 * calling thread.
 */
#include "pictures/tiff/strip_deflate.h"

#include <zlib.h>

#include <string>

#include "pictures/common/picture_codec.h"
#include "pictures/common/worker_threads.h"

namespace zeb_tool {

namespace {

// Differences wrap modulo 256: 5 after 10 is stored as 251, and 10 + 251 gives 5 again. `rowBytes`
// must be above 0, or the outer loop would not advance.
void differences(DeflateStrip& strip, std::size_t rowBytes,
                 int samplesPerPixel) {
  const auto step = static_cast<std::size_t>(samplesPerPixel);
  for (std::size_t start = 0; start < strip.size; start += rowBytes) {
    unsigned char* const row = strip.rows.data() + start;
    // Back to front, so that each sample is taken from its neighbour's own
    // value.
    for (std::size_t i = rowBytes; i-- > step;) {
      // With a step of 1, 10 12 15 becomes 10 2 3; front to back, the last would be 15 - 2 = 13.
      row[i] = static_cast<unsigned char>(row[i] - row[i - step]);
    }
  }
}

// Empty when it worked; zlib's reason otherwise.
std::string pack(DeflateStrip& strip) {
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
    return "zlib cannot start: out of memory";
  }
  // Sized beforehand (packedCapacity()): nothing on these threads allocates
  // but zlib, which says so when it cannot.
  if (strip.packed.size() <
      deflateBound(&stream, static_cast<uLong>(strip.size))) {
    deflateEnd(&stream);
    return "no room for the strip's deflated bytes";
  }
  stream.next_in = strip.rows.data();
  stream.avail_in = static_cast<uInt>(strip.size);
  stream.next_out = strip.packed.data();
  stream.avail_out = static_cast<uInt>(strip.packed.size());
  // All input and enough room are given at once, so a single call must reach Z_STREAM_END; even
  // Z_OK would mean an unfinished stream.
  const int result = deflate(&stream, Z_FINISH);
  strip.packedSize = stream.total_out;
  const std::string reason =
      stream.msg != nullptr ? stream.msg : "deflate failed";
  deflateEnd(&stream);
  return result == Z_STREAM_END ? std::string() : reason;
}

}  // namespace

std::size_t packedCapacity(std::size_t stripBytes) {
  return compressBound(static_cast<uLong>(stripBytes));
}

void deflateStrips(std::vector<DeflateStrip>& strips, std::size_t count,
                   std::size_t rowBytes, int samplesPerPixel) {
  // One slot a strip, so that the jobs share no string and need no lock; the first failure in
  // strip order is the one told.
  std::vector<std::string> failures(count);
  runOnThreads(count, [&](std::size_t i) {
    differences(strips[i], rowBytes, samplesPerPixel);
    failures[i] = pack(strips[i]);
  });
  for (const std::string& failure : failures) {
    if (!failure.empty()) {
      throw PictureError("cannot compress a strip: " + failure);
    }
  }
}

}  // namespace zeb_tool
