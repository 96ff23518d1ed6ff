// What the operating system takes for one file or folder, however its path
// is spelt, and the folder a path's file is made in as the system reads the
// path. One file of each pair, file_identity_posix.cc or
// file_identity_win32.cc, is built.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_FILE_IDENTITY_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace zeb_tool {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  std::uint64_t links = 0;

  bool sameAs(const FileIdentity& other) const {
    return device == other.device && index == other.index;
  }
};

// The identity of what `path` names, links followed as a write follows
// them; false when it cannot be had.
bool identify(const std::string& path, FileIdentity& identity);

// The identity of the file an open stream reads or writes (a pipe or a
// terminal too); false when it cannot be had.
bool identifyOpenFile(std::FILE* stream, FileIdentity& identity);

// The folder a file of this path is created in.
std::string parentFolder(const std::string& path);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_FILE_IDENTITY_H_
