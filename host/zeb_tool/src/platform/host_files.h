// The host's own files, outside the store: what `write` and `import` read
// and what `read` and `export` write. Standard input and output are used in
// binary mode, so pixel data passes unchanged on Windows too.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_HOST_FILES_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_HOST_FILES_H_

#include <cstdio>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "platform/c_stream.h"  // setBinary, for the files of pictures/ too
#include "platform/replaced_file.h"

namespace zeb_tool {

// Whether `path` names standard input or output: empty, or "-".
bool isStandardStreamPath(const std::string& path);

// A file, or standard input when `path` is empty or "-", read in pieces.
class HostInput : public ByteSource {
 public:
  // Throws CommandFailed when the file cannot be opened.
  explicit HostInput(const std::string& path);
  ~HostInput() override;
  HostInput(const HostInput&) = delete;
  HostInput& operator=(const HostInput&) = delete;

  std::size_t read(unsigned char* data, std::size_t size) override;
  std::int64_t remaining() const override;
  std::string name() const override { return name_; }
  // The open file, for the guards that look at what it is.
  std::FILE* stream() const { return file_; }

 private:
  std::FILE* file_;
  bool owned_;
  std::string name_;
  std::int64_t size_ = -1;  // of a regular file, from where reading began
  std::int64_t consumed_ = 0;
};

// A file that is replaced once it is whole (replaced_file.h), or standard
// output when `path` is empty or "-". A file abandoned half way leaves what
// was there as it was.
class HostOutput : public ByteSink {
 public:
  // Throws CommandFailed when the file cannot be created.
  explicit HostOutput(const std::string& path);
  ~HostOutput() override;
  HostOutput(const HostOutput&) = delete;
  HostOutput& operator=(const HostOutput&) = delete;

  void write(const unsigned char* data, std::size_t size) override;
  void finish() override;

 private:
  [[noreturn]] void fail();

  std::FILE* file_;
  bool owned_;
  std::string name_;
  ReplacedFile written_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_HOST_FILES_H_
