// Input never comes from the store. A bitmap written from its own file
// empties what it is reading, and every other file there belongs to a
// bitmap or is one that recovery meets as foreign. The store's files are
// recognised by what the operating system opens, never by how a path is
// spelt, so every spelling, a link, a second hard link and a standard input
// redirected from the store are all refused alike.
#ifndef HOST_ZEB_TOOL_SRC_STORE_INPUT_GUARD_H_
#define HOST_ZEB_TOOL_SRC_STORE_INPUT_GUARD_H_

#include <cstdio>
#include <string>

#include "store/store.h"

namespace zeb_tool {

// Throws CommandFailed when `input`, opened from `path` (empty or "-" for
// standard input), is a file of the store.
void requireInputOutsideStore(const Store& store, const std::string& path,
                              std::FILE* input);

// The same for an input that is not open yet: `path` names it, or is "-"
// for standard input.
void requireInputPathOutsideStore(const Store& store, const std::string& path);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_INPUT_GUARD_H_
