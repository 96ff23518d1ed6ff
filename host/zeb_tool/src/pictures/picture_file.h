// The host file a picture is read from or written to: a path, or standard
// input or output for "-" (in binary mode, so bytes pass unchanged on
// Windows too).
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_PICTURE_FILE_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_PICTURE_FILE_H_

#include <cstdio>
#include <string>

namespace zeb_tool {

class PictureFile {
 public:
  enum class Mode { kRead, kWrite };

  // Throws PictureFileError when the file cannot be opened.
  PictureFile(const std::string& path, Mode mode);
  // Closes a file that close() was not called for, ignoring errors: the
  // caller is on its way out with an error of its own.
  ~PictureFile();

  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  std::FILE* get() const { return file_; }
  bool isStandardStream() const { return standard_; }

  // Flushes and closes; throws PictureFileError when the file failed: written
  // data that did not reach it, or a read that broke.
  void close();

 private:
  std::string path_;
  Mode mode_;
  std::FILE* file_ = nullptr;
  bool standard_ = false;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_PICTURE_FILE_H_
