// The chunks of a PNG as its bytes pass, after the signature, in pieces of
// any size: each chunk's header whole, then its data and its CRC as they
// come.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_CHUNK_WALKER_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_CHUNK_WALKER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zeb_tool {

class PngChunkWalker {
 public:
  // Tells `visitor` what `data` holds: header(const unsigned char* eight,
  // std::uint32_t dataSize) once a chunk's header is whole, data(bytes,
  // size) and crc(bytes, size) for the pieces of its data and CRC. Stops
  // early once `visitor.stopped()`.
  template <typename Visitor>
  void pass(const unsigned char* data, std::size_t size, Visitor& visitor) {
    while (size > 0 && !visitor.stopped()) {
      std::size_t taken = 0;
      if (dataLeft_ > 0) {
        taken = std::min<std::size_t>(size, dataLeft_);
        visitor.data(data, taken);
        dataLeft_ -= static_cast<std::uint32_t>(taken);
      } else if (crcLeft_ > 0) {
        taken = std::min<std::size_t>(size, crcLeft_);
        visitor.crc(data, taken);
        crcLeft_ -= static_cast<std::uint32_t>(taken);
      } else {
        taken = std::min(size, sizeof header_ - headerFill_);
        std::memcpy(header_ + headerFill_, data, taken);
        headerFill_ += taken;
        if (headerFill_ == sizeof header_) {
          headerFill_ = 0;
          dataLeft_ = (std::uint32_t{header_[0]} << 24) |
                      (std::uint32_t{header_[1]} << 16) |
                      (std::uint32_t{header_[2]} << 8) | header_[3];
          crcLeft_ = 4;
          visitor.header(header_, dataLeft_);
        }
      }
      data += taken;
      size -= taken;
    }
  }

 private:
  unsigned char header_[8] = {};
  std::size_t headerFill_ = 0;
  std::uint32_t dataLeft_ = 0;
  std::uint32_t crcLeft_ = 0;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_CHUNK_WALKER_H_
