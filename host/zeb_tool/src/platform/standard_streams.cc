#include "platform/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "platform/c_stream.h"

namespace zeb_tool {

namespace {

// std::cout's buffer: hands every byte to C's stdout (which buffers), so
// that text and raw pixel data keep their order, and keeps the reason of the
// first transfer that failed. The flush that fails is often not the tool's
// own: writing to std::cerr flushes std::cout first.
class RecordingBuffer : public std::streambuf {
 public:
  int firstError() const { return firstError_; }
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const std::size_t written =
        std::fwrite(data, 1, static_cast<std::size_t>(count), stdout);
    if (written != static_cast<std::size_t>(count)) {
      fail();
    }
    return static_cast<std::streamsize>(written);
  }

  int sync() override {
    if (std::fflush(stdout) != 0) {
      fail();
      return -1;
    }
    return 0;
  }

 private:
  void fail() {
    if (!failed_) {
      failed_ = true;
      firstError_ = errno;
    }
  }

  bool failed_ = false;
  int firstError_ = 0;
};

// Never destroyed: std::cout flushes through it at exit, after the
// destructors of static objects have run.
RecordingBuffer& recordingBuffer() {
  static RecordingBuffer* const buffer = new RecordingBuffer;
  return *buffer;
}

}  // namespace

void guardStandardStreams() {
  std::cout.rdbuf(&recordingBuffer());
  standInForClosedStandardStreams();
}

bool standardOutputIsTerminal() { return isTerminal(stdout); }

std::string standardOutputFailure() {
  std::cout.flush();
  const int flushed = std::fflush(stdout);
  const int error = errno;
  RecordingBuffer& buffer = recordingBuffer();
  if (buffer.failed()) {
    return buffer.firstError() != 0 ? std::strerror(buffer.firstError())
                                    : "a write failed";
  }
  if (flushed != 0 || std::ferror(stdout) || !std::cout.good()) {
    return flushed != 0 && error != 0 ? std::strerror(error) : "a write failed";
  }
  return std::string();
}

}  // namespace zeb_tool
