/*
 * Puts one FILE pointer in front of three things: a standard stream, a ReplacedFile for writing,
 * or a plain fopen() handle for reading. Which one it is decides how it ends: the destructor
 * closes only the plain handle, while close() commits the written file, or flushes and checks the
 * others, and reports errors.
 */
#include "pictures/common/picture_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pictures/common/picture_codec.h"
#include "platform/host_files.h"
#include "zeb_host/path_text.h"

namespace zeb_tool {

PictureFile::PictureFile(const std::string& path, Mode mode)
    : path_(path), mode_(mode) {
  if (isStandardStreamPath(path)) {
    standard_ = true;
    file_ = mode == Mode::kRead ? stdin : stdout;
    if (mode != Mode::kRead) {
      std::fflush(file_);  // what was written in text mode goes out first
    }
    setBinary(file_);
    return;
  }
  if (mode != Mode::kRead) {
    std::string error;
    if (!written_.open(path,
                       mode == Mode::kWrite ? ReplacedFile::Seeks::kNone
                                            : ReplacedFile::Seeks::kBack,
                       error)) {
      throw PictureFileError("cannot create '" + path + "': " + error);
    }
    file_ = written_.get();
    return;
  }
  // A folder opens for reading on POSIX and then reads as empty, which
  // would be told as a damaged picture.
  std::error_code error;
  // With an error_code this does not throw: a path that cannot be examined counts as no folder and
  // is left to fopen() to report.
  if (std::filesystem::is_directory(zeb_host::pathOfText(path), error)) {
    throw PictureFileError("cannot open '" + path + "': it is a folder");
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    throw PictureFileError("cannot open '" + path +
                           "': " + std::strerror(errno));
  }
}

PictureFile::~PictureFile() {
  // A written file that was not closed goes with written_.
  if (file_ != nullptr && !standard_ && mode_ == Mode::kRead) {
    std::fclose(file_);
  }
}

void PictureFile::close() {
  // Cleared before anything can throw, so that the destructor does not fclose() the same handle a
  // second time.
  std::FILE* const file = file_;
  file_ = nullptr;
  const bool reading = mode_ == Mode::kRead;
  const std::string what =
      standard_ ? (reading ? "standard input" : "standard output")
                : "'" + path_ + "'";
  const std::string verb = reading ? "cannot read " : "cannot write ";
  if (!reading && !standard_) {
    std::string error;
    if (!written_.commit(error)) {
      throw PictureFileError(verb + what + ": " + error);
    }
    return;
  }
  // Asked before fclose(), after which the handle may not be used; the test waits for all three
  // results, so a broken read still closes the file.
  const bool failed = std::ferror(file) != 0;
  const bool flushed = std::fflush(file) == 0;
  const bool closed = standard_ || std::fclose(file) == 0;
  if (failed || !flushed || !closed) {
    throw PictureFileError(verb + what + ": " + std::strerror(errno));
  }
}

}  // namespace zeb_tool
