/*
 * Reads and writes host files or the standard streams through C streams, and throws CommandFailed
 * when an open, a read or a write fails. Both classes choose the stream in the constructor and
 * note whether they own it, so that they close only what they opened. An owned output counts as
 * complete only once finish() has closed it without error; destroyed before that, it is closed
 * and, if a regular file, removed.
 */
#include "platform/host_files.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "base/errors.h"
#include "platform/c_stream.h"

namespace zeb_tool {

bool isStandardStreamPath(const std::string& path) {
  return path.empty() || path == "-";
}

std::size_t readFully(ByteSource& source, unsigned char* data,
                      std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t count = source.read(data + done, size - done);
    // Only a read of 0 ends the loop early, so a short piece is no end: with size 10 and reads of
    // 6, 3 and 0 the result is 9.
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
      throw CommandFailed("cannot open '" + path +
                          "': " + std::strerror(errno));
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
  // fread gives 0 at the end of the file too; ferror tells a failure from that.
  if (count == 0 && std::ferror(file_)) {
    throw CommandFailed("cannot read " + name_ + ": " + std::strerror(errno));
  }
  consumed_ += static_cast<std::int64_t>(count);
  return count;
}

std::int64_t HostInput::remaining() const {
  // A file that grew while it was read can give more than size_ bytes; what is left is then
  // unknown, so -1.
  return size_ < 0 || consumed_ > size_ ? -1 : size_ - consumed_;
}

HostOutput::HostOutput(const std::string& path) : path_(path) {
  if (isStandardStreamPath(path)) {
    // Text still held by std::cout goes out first, ahead of the bytes that write() hands to stdout
    // directly.
    std::cout.flush();
    setBinary(stdout);
    file_ = stdout;
    owned_ = false;
    name_ = "standard output";
    return;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    throw CommandFailed("cannot create '" + path +
                        "': " + std::strerror(errno));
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
  // fclose ends the stream even when it fails, so the destructor must find nullptr and not close
  // it again.
  file_ = nullptr;
  if (!closed) {
    // Kept before remove(), which may set errno anew.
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

}  // namespace zeb_tool
