// The image data of a PNG inflated a second time, beside libpng, for its
// zlib check.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_ZLIB_CHECK_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_ZLIB_CHECK_H_

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pictures/common/picture_codec.h"
#include "pictures/png/png_chunk_walker.h"

namespace zeb_tool {

// Inflates the image data a second time, beside libpng, for its Adler-32
// check: libpng stops inflating once it has the rows and never gets to the
// check, so that image data damaged in a way zlib alone sees imports as
// made-up pixels. It reads the chunks as they pass on the way to libpng, and
// inflates on a thread of its own, so that the check costs no time beside
// libpng's own work; a few blocks of the data are in flight at most.
class ZlibCheck {
 public:
  // Where a test holds either side at the moment a hang would show: the
  // reader about to wait for a free block, the thread about to inflate one.
  struct Seams {
    std::function<void()> readerWaits;
    std::function<void()> threadInflates;
  };

  explicit ZlibCheck(Seams seams = {}) : seams_(std::move(seams)) {
    if (inflateInit(&stream_) != Z_OK) {
      throw PictureError("zlib cannot start: out of memory");
    }
    for (Block& block : blocks_) {
      free_.push_back(&block);
    }
  }
  ~ZlibCheck() {
    stop();
    inflateEnd(&stream_);
  }
  ZlibCheck(const ZlibCheck&) = delete;
  ZlibCheck& operator=(const ZlibCheck&) = delete;

  // The file's next bytes after its signature.
  void pass(const unsigned char* data, std::size_t size) {
    chunks_.pass(data, size, *this);
  }

  // What the chunk walker tells: only the image data is kept.
  void header(const unsigned char* eight, std::uint32_t) {
    idat_ = std::memcmp(eight + 4, "IDAT", 4) == 0;
  }
  void data(const unsigned char* bytes, std::size_t size) {
    if (idat_) {
      keep(bytes, size);
    }
  }
  void crc(const unsigned char*, std::size_t) {}
  bool stopped() const { return false; }

  // After libpng's end: the image data ended and passed its check.
  void require() {
    if (filling_ != nullptr && filling_->size > 0) {
      hand(filling_);
      filling_ = nullptr;
    }
    stop();
    if (!failure_.empty()) {
      throw PictureError("the image data fails zlib's check (" + failure_ +
                         "): it is damaged");
    }
    if (!ended_) {
      throw PictureError(
          "the image data does not end where the PNG does: it is damaged");
    }
  }

 private:
  // Large enough that zlib's own copying into its window is a small part
  // of the work.
  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;
  struct Block {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kBlockSize);
    std::size_t size = 0;
  };

  void keep(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      if (filling_ == nullptr) {
        filling_ = take();
      }
      const std::size_t taken = std::min(size, kBlockSize - filling_->size);
      std::memcpy(filling_->bytes.data() + filling_->size, data, taken);
      filling_->size += taken;
      data += taken;
      size -= taken;
      if (filling_->size == kBlockSize) {
        hand(filling_);
        filling_ = nullptr;
      }
    }
  }

  // A free block, once the inflating thread has let go of one.
  Block* take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (free_.empty() && seams_.readerWaits) {
      seams_.readerWaits();
    }
    changed_.wait(lock, [&] { return !free_.empty(); });
    Block* const block = free_.back();
    free_.pop_back();
    return block;
  }

  // A full block to inflate: on the thread, started with the first, or
  // here when no thread can be started.
  void hand(Block* block) {
    if (!started_) {
      started_ = true;
      try {
        thread_ = std::thread([this] { work(); });
      } catch (const std::system_error&) {
      }
    }
    if (!thread_.joinable()) {
      inflateBlock(*block);
      block->size = 0;
      free_.push_back(block);
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      full_.push_back(block);
    }
    changed_.notify_all();
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !full_.empty() || stopping_; });
      if (full_.empty()) {
        return;  // stopping, with every block inflated
      }
      Block* const block = full_.front();
      full_.pop_front();
      lock.unlock();
      if (seams_.threadInflates) {
        seams_.threadInflates();
      }
      inflateBlock(*block);
      block->size = 0;
      lock.lock();
      free_.push_back(block);
      changed_.notify_all();
    }
  }

  // Once every block handed over is inflated.
  void stop() {
    if (!thread_.joinable()) {
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // On the thread alone while it runs: zlib's state and what it found.
  void inflateBlock(const Block& block) {
    stream_.next_in = const_cast<Bytef*>(block.bytes.data());
    stream_.avail_in = static_cast<uInt>(block.size);
    while (stream_.avail_in > 0 && !ended_ && failure_.empty()) {
      stream_.next_out = scratch_.data();
      stream_.avail_out = static_cast<uInt>(scratch_.size());
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        ended_ = true;
      } else if (result != Z_OK) {
        failure_ = stream_.msg != nullptr
                       ? stream_.msg
                       : "zlib error " + std::to_string(result);
      }
    }
  }

  Seams seams_;
  z_stream stream_ = {};
  std::vector<unsigned char> scratch_ = std::vector<unsigned char>(kBlockSize);
  bool ended_ = false;
  std::string failure_;

  // The reading side: where in the chunks the bytes are.
  PngChunkWalker chunks_;
  bool idat_ = false;
  Block* filling_ = nullptr;

  // Between the two sides.
  Block blocks_[4];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block*> free_;
  std::deque<Block*> full_;
  bool stopping_ = false;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_PNG_PNG_ZLIB_CHECK_H_
