// The host's own files, outside the store: what `write` and `import` read
// and what `read` and `export` write. Standard input and output are used in
// binary mode, so pixel data passes unchanged on Windows too.
#ifndef HOST_ZEB_TOOL_SRC_HOST_FILES_H_
#define HOST_ZEB_TOOL_SRC_HOST_FILES_H_

#include <string>
#include <vector>

namespace zeb_tool {

// The whole file, or standard input when `path` is empty or "-". Throws
// CommandFailed when it cannot be read.
std::vector<unsigned char> readHostFile(const std::string& path);

// Replaces the file, or writes to standard output when `path` is empty or
// "-". Throws CommandFailed when it cannot be written.
void writeHostFile(const std::string& path, const std::vector<unsigned char>& data);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_HOST_FILES_H_
