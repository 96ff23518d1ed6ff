// A host file that a command writes (a picture, a copy of a bitmap's data),
// put in the place of what was there only once it is whole: it is written
// under a name of its own beside the target, made exclusively, and flushed
// to the disk and renamed over the target at commit(). A command that fails
// at any point before (a full disk, a file size limit, no memory) leaves
// the old file as it was and no part of the new one under its name, and the
// temporary is removed. A FIFO or a device has nothing to replace and is
// written straight through.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_REPLACED_FILE_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_REPLACED_FILE_H_

#include <cstdio>
#include <string>

namespace zeb_tool {

class ReplacedFile {
 public:
  // Whether the writer seeks back into what it wrote (a TIFF's header
  // points to its directory, written last), which a FIFO or a device
  // cannot take.
  enum class Seeks { kNone, kBack };

  ReplacedFile() = default;
  // Not committed: closes the file and removes the temporary.
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Opens `path` to be written; false, and `error` says why, when it cannot.
  bool open(const std::string& path, Seeks seeks, std::string& error);

  std::FILE* get() const { return file_; }
  // Whether a file is written beside the target and renamed over it.
  bool replaces() const { return !temporary_.empty(); }

  // Flushes and closes; a file beside the target goes to the disk and then
  // in the target's place. False, and `error` says why, when the data did
  // not all reach it: the target is then as it was.
  bool commit(std::string& error);

 private:
  void abandon();

  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_REPLACED_FILE_H_
