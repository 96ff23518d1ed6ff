// The image data of a PNG deflated on several threads. libpng filters the
// rows (its adaptive filtering, row by row) and writes them stored, without
// compression; this takes libpng's output on its way to the file and
// deflates the filtered rows again, in segments of kIdatSegment bytes
// deflated at once (workerThreads()), each with the 32 KiB before it as its
// dictionary, as one zlib stream at libpng's own level and strategy. The
// segments are fixed by the data alone, so the file is the same bytes
// however the threads ran. Every other chunk passes as libpng wrote it.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_PNG_IDAT_DEFLATE_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_PNG_IDAT_DEFLATE_H_

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/png/png_chunk_walker.h"

namespace zeb_tool {

inline constexpr std::size_t kIdatSegment = std::size_t{256} << 10;

class IdatDeflate {
 public:
  // Writes to `file`; throws PictureError when zlib cannot start.
  explicit IdatDeflate(std::FILE* file);
  ~IdatDeflate();
  IdatDeflate(const IdatDeflate&) = delete;
  IdatDeflate& operator=(const IdatDeflate&) = delete;

  // libpng's next bytes, from its signature on. False when they could not
  // be written, with failure() saying why; nothing else is taken then.
  bool pass(const unsigned char* data, std::size_t size);
  const std::string& failure() const { return failure_; }

  // What the chunk walker tells of libpng's chunks.
  void header(const unsigned char* eight, std::uint32_t dataSize);
  void data(const unsigned char* bytes, std::size_t size);
  void crc(const unsigned char* bytes, std::size_t size);
  bool stopped() const { return failed(); }

 private:
  struct Segment {
    std::vector<unsigned char> rows;  // filtered rows, `size` bytes
    std::size_t size = 0;
    std::vector<unsigned char> packed;  // its deflated bytes
    std::size_t packedSize = 0;
    std::string failure;  // zlib's, when it failed
  };

  void storedData(const unsigned char* data, std::size_t size);
  // Deflates the filled segments and writes them; `last`: the stream ends
  // with them.
  void flushSegments(bool last);
  void pack(std::size_t index, bool last);
  void writeChunk(const unsigned char* data, std::size_t size);
  void write(const void* data, std::size_t size);
  bool failed() const { return !failure_.empty(); }

  std::FILE* file_;
  std::string failure_;

  // Where libpng's bytes are: its signature, then its chunks.
  std::size_t signatureLeft_ = 8;
  PngChunkWalker chunks_;
  bool idat_ = false;  // the chunk passing is image data

  // libpng's stored stream, read back into segments of filtered rows.
  z_stream stored_ = {};
  bool storedEnded_ = false;
  bool streamWritten_ = false;  // the new stream, whole, is in the file
  std::vector<Segment> segments_;
  std::size_t filled_ = 0;  // segments with rows, the last maybe not full
  std::vector<unsigned char> dictionary_;  // the rows before segments_[0]
  bool started_ = false;                   // the zlib header is written
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_PNG_IDAT_DEFLATE_H_
