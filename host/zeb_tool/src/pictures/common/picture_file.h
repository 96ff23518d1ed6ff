// The host file a picture is read from or written to: a path, or standard
// input or output for "-" (in binary mode, so bytes pass unchanged on
// Windows too). A picture written to a path replaces what was there only
// once it is whole (platform/replaced_file.h).
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_FILE_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_FILE_H_

#include <cstdio>
#include <string>

#include "platform/replaced_file.h"

namespace zeb_tool {

class PictureFile {
 public:
  // kWriteWithSeeks: for a format written with seeks back into the file,
  // which is refused a FIFO or a device before it is opened. Standard
  // output takes only formats written straight through.
  enum class Mode { kRead, kWrite, kWriteWithSeeks };

  // Throws PictureFileError when the file cannot be opened.
  PictureFile(const std::string& path, Mode mode);
  // Closes a file that close() was not called for, ignoring errors: the
  // caller is on its way out with an error of its own.
  ~PictureFile();

  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  std::FILE* get() const { return file_; }
  bool isStandardStream() const { return standard_; }

  // Flushes and closes, and puts a written file in place; throws
  // PictureFileError when the file failed: written data that did not reach
  // it, or a read that broke.
  void close();

 private:
  std::string path_;
  Mode mode_;
  std::FILE* file_ = nullptr;
  bool standard_ = false;
  ReplacedFile written_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_FILE_H_
