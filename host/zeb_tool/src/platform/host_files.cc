/*
 * Carries bytes between the commands and host files or the standard streams through stdio.
 * HostInput notes at opening how many bytes a regular file has left and counts what it reads, so
 * remaining() needs no further system call. HostOutput writes to the stream of a ReplacedFile,
 * which finish() commits, so finish() has to come after the last write. Failures are thrown as
 * CommandFailed.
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
  // A source may give fewer bytes than asked, so the loop goes on until `size` is reached or a
  // read gives 0. With `size` 10 and reads of 4, 4 and 0 the result is 8.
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
  // Bytes that came before an error are still handed over; only a call that gets none throws.
  if (count == 0 && std::ferror(file_)) {
    throw CommandFailed("cannot read " + name_ + ": " + std::strerror(errno));
  }
  consumed_ += static_cast<std::int64_t>(count);
  return count;
}

std::int64_t HostInput::remaining() const {
  // A file that grew while it was read can push consumed_ past size_; the rest is then unknown,
  // not negative.
  return size_ < 0 || consumed_ > size_ ? -1 : size_ - consumed_;
}

HostOutput::HostOutput(const std::string& path) {
  if (isStandardStreamPath(path)) {
    std::cout.flush();
    setBinary(stdout);
    file_ = stdout;
    owned_ = false;
    name_ = "standard output";
    return;
  }
  std::string error;
  if (!written_.open(path, ReplacedFile::Seeks::kNone, error)) {
    throw CommandFailed("cannot create '" + path + "': " + error);
  }
  file_ = written_.get();
  owned_ = true;
  name_ = "'" + path + "'";
}

// A file not finished goes with written_, and what it was to replace stays.
HostOutput::~HostOutput() = default;

void HostOutput::write(const unsigned char* data, std::size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
    fail();
  }
}

void HostOutput::finish() {
  if (!owned_) {
    // fwrite may have only filled the buffer, so a full disk can first show here.
    if (std::fflush(file_) != 0) {
      fail();
    }
    return;
  }
  std::string error;
  if (!written_.commit(error)) {
    throw CommandFailed("cannot write " + name_ + ": " + error);
  }
}

void HostOutput::fail() {
  throw CommandFailed("cannot write " + name_ + ": " + std::strerror(errno));
}

}  // namespace zeb_tool
