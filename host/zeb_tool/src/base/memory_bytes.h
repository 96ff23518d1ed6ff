// Bytes already in memory as a source, and a sink that checks what comes
// against bytes in memory, so that data made or expected in memory (the
// demo's) moves through the same data path as a file's.
#ifndef HOST_ZEB_TOOL_SRC_BASE_MEMORY_BYTES_H_
#define HOST_ZEB_TOOL_SRC_BASE_MEMORY_BYTES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_stream.h"

namespace zeb_tool {

class MemorySource : public ByteSource {
 public:
  // `bytes` must outlive the source.
  MemorySource(const std::vector<unsigned char>& bytes, std::string name)
      : bytes_(bytes), name_(std::move(name)) {}
  std::size_t read(unsigned char* data, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size() - position_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count,
                data);
    position_ += count;
    return count;
  }
  std::int64_t remaining() const override {
    return static_cast<std::int64_t>(bytes_.size() - position_);
  }
  std::string name() const override { return name_; }

 private:
  const std::vector<unsigned char>& bytes_;
  std::string name_;
  std::size_t position_ = 0;
};

// Takes bytes and tells whether they were exactly `expected`.
class MatchingSink : public ByteSink {
 public:
  // `expected` must outlive the sink.
  explicit MatchingSink(const std::vector<unsigned char>& expected)
      : expected_(expected) {}
  void write(const unsigned char* data, std::size_t size) override {
    if (size > expected_.size() - position_ ||
        !std::equal(
            data, data + size,
            expected_.begin() + static_cast<std::ptrdiff_t>(position_))) {
      differs_ = true;
      position_ = expected_.size();
      return;
    }
    position_ += size;
  }
  void finish() override {}
  // After the last write: all of `expected` came, and nothing else.
  bool matches() const { return !differs_ && position_ == expected_.size(); }

 private:
  const std::vector<unsigned char>& expected_;
  std::size_t position_ = 0;
  bool differs_ = false;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_BASE_MEMORY_BYTES_H_
