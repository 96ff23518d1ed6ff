#include "platform/host_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "base/errors.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace zeb_tool {

bool isStandardStreamPath(const std::string& path) { return path.empty() || path == "-"; }

void setBinary(std::FILE* stream) {
#if defined(_WIN32)
  // Text mode would turn each 0x0A into 0x0D 0x0A and stop reading at 0x1A.
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

namespace {

// The size of what is left of `stream` when it is a regular file; -1 for a
// pipe, a terminal or a device, whose end is known only when it comes.
std::int64_t regularFileRest(std::FILE* stream) {
#if defined(_WIN32)
  struct _stat64 status;
  if (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
    return -1;
  }
  const std::int64_t position = _ftelli64(stream);
#else
  struct stat status;
  if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
  const std::int64_t position = ftello(stream);
#endif
  return position < 0 || position > status.st_size ? -1 : status.st_size - position;
}

bool isRegularFile(std::FILE* stream) {
#if defined(_WIN32)
  struct _stat64 status;
  return _fstat64(_fileno(stream), &status) == 0 && (status.st_mode & _S_IFREG) != 0;
#else
  struct stat status;
  return fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

}  // namespace

std::size_t readFully(ByteSource& source, unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t count = source.read(data + done, size - done);
    if (count == 0) {
      break;
    }
    done += count;
  }
  return done;
}

HostInput::HostInput(const std::string& path) {
  if (isStandardStreamPath(path)) {
    setBinary(stdin);
    file_ = stdin;
    owned_ = false;
    name_ = "standard input";
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
      throw CommandFailed("cannot open '" + path + "': " + std::strerror(errno));
    }
    owned_ = true;
    name_ = "'" + path + "'";
  }
  size_ = regularFileRest(file_);
}

HostInput::~HostInput() {
  if (owned_) {
    std::fclose(file_);
  }
}

std::size_t HostInput::read(unsigned char* data, std::size_t size) {
  const std::size_t count = std::fread(data, 1, size, file_);
  if (count == 0 && std::ferror(file_)) {
    throw CommandFailed("cannot read " + name_ + ": " + std::strerror(errno));
  }
  consumed_ += static_cast<std::int64_t>(count);
  return count;
}

std::int64_t HostInput::remaining() const {
  return size_ < 0 || consumed_ > size_ ? -1 : size_ - consumed_;
}

HostOutput::HostOutput(const std::string& path) : path_(path) {
  if (isStandardStreamPath(path)) {
    std::cout.flush();
    setBinary(stdout);
    file_ = stdout;
    owned_ = false;
    name_ = "standard output";
    return;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    throw CommandFailed("cannot create '" + path + "': " + std::strerror(errno));
  }
  owned_ = true;
  name_ = "'" + path + "'";
}

HostOutput::~HostOutput() {
  if (!owned_ || file_ == nullptr) {
    return;
  }
  // Only a regular file is removed: a device such as /dev/full stays.
  const bool regular = isRegularFile(file_);
  std::fclose(file_);
  if (!finished_ && regular) {
    std::remove(path_.c_str());
  }
}

void HostOutput::write(const unsigned char* data, std::size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
    fail();
  }
}

void HostOutput::finish() {
  if (!owned_) {
    if (std::fflush(file_) != 0) {
      fail();
    }
    finished_ = true;
    return;
  }
  const bool regular = isRegularFile(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    const int error = errno;
    if (regular) {
      std::remove(path_.c_str());
    }
    throw CommandFailed("cannot write " + name_ + ": " + std::strerror(error));
  }
  finished_ = true;
}

void HostOutput::fail() {
  throw CommandFailed("cannot write " + name_ + ": " + std::strerror(errno));
}

void writeHostFile(const std::string& path, const std::vector<unsigned char>& data) {
  HostOutput output(path);
  output.write(data.data(), data.size());
  output.finish();
}

}  // namespace zeb_tool
