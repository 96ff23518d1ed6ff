// Bytes that move in pieces: where pixel data comes from (a host file,
// standard input, the raster of a picture) and where it goes. Commands move
// data through these with a buffer of fixed size, so that a bitmap of any
// size costs the same memory; a picture format is one more source or sink.
#ifndef HOST_ZEB_TOOL_SRC_BASE_BYTE_STREAM_H_
#define HOST_ZEB_TOOL_SRC_BASE_BYTE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace zeb_tool {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `data`; 0 only at the end. Throws
  // CommandFailed when the bytes cannot be had.
  virtual std::size_t read(unsigned char* data, std::size_t size) = 0;
  // The bytes still to come when that is known beforehand (a regular
  // file); -1 otherwise.
  virtual std::int64_t remaining() const { return -1; }
  // As messages name it: "standard input", "'in.bin'".
  virtual std::string name() const = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Throws CommandFailed when the bytes cannot be written.
  virtual void write(const unsigned char* data, std::size_t size) = 0;
  // Makes sure that everything written arrived; throws CommandFailed
  // otherwise. A sink dropped without finish() is abandoned.
  virtual void finish() = 0;
};

// Reads until `size` bytes or the end; the count read.
std::size_t readFully(ByteSource& source, unsigned char* data,
                      std::size_t size);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_BASE_BYTE_STREAM_H_
