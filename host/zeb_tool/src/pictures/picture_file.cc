/*
 * Opens a path or a standard stream as a binary C stream and turns failures into PictureFileError.
 * The constructor leaves file_ ready for use, and close() reports errors that buffering held back.
 * The destructor closes only what close() has not taken, and a standard stream is never closed.
 */
#include "pictures/picture_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pictures/picture_codec.h"
#include "platform/host_files.h"
#include "zeb_host/path_text.h"

namespace zeb_tool {

PictureFile::PictureFile(const std::string& path, Mode mode)
    : path_(path), mode_(mode) {
  if (isStandardStreamPath(path)) {
    standard_ = true;
    file_ = mode == Mode::kRead ? stdin : stdout;
    if (mode == Mode::kWrite) {
      std::fflush(file_);  // what was written in text mode goes out first
    }
    setBinary(file_);
    return;
  }
  // A folder opens for reading on POSIX and then reads as empty, which
  // would be told as a damaged picture.
  std::error_code error;
  // With an error_code is_directory does not throw, so a missing path falls through to fopen,
  // whose errno gives the reason.
  if (mode == Mode::kRead &&
      std::filesystem::is_directory(zeb_host::pathOfText(path), error)) {
    throw PictureFileError("cannot open '" + path + "': it is a folder");
  }
  file_ = std::fopen(path.c_str(), mode == Mode::kRead ? "rb" : "wb");
  if (file_ == nullptr) {
    throw PictureFileError(
        std::string(mode == Mode::kRead ? "cannot open" : "cannot create") +
        " '" + path + "': " + std::strerror(errno));
  }
}

PictureFile::~PictureFile() {
  if (file_ != nullptr && !standard_) {
    std::fclose(file_);
  }
}

void PictureFile::close() {
  std::FILE* const file = file_;
  // Cleared before anything can throw, so the destructor cannot close the stream again; a second
  // close() would pass null to ferror.
  file_ = nullptr;
  const bool failed = std::ferror(file) != 0;
  const bool flushed = std::fflush(file) == 0;
  const bool closed = standard_ || std::fclose(file) == 0;
  if (failed || !flushed || !closed) {
    const bool reading = mode_ == Mode::kRead;
    const std::string what =
        standard_ ? (reading ? "standard input" : "standard output")
                  : "'" + path_ + "'";
    throw PictureFileError((reading ? "cannot read " : "cannot write ") + what +
                           ": " + std::strerror(errno));
  }
}

}  // namespace zeb_tool
