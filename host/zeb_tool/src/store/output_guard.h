// Output never goes into the store: a file there is either a bitmap's own
// file, which the output would overwrite, or one that recovery would meet
// as a foreign file. The store's folder is recognised by what the operating
// system opens, not by how its path is spelt: letter case and either
// separator on Windows, "." and "..", repeated and trailing separators,
// links to the folder or, through a link or a second hard link, to one of
// its files.
#ifndef HOST_ZEB_TOOL_SRC_STORE_OUTPUT_GUARD_H_
#define HOST_ZEB_TOOL_SRC_STORE_OUTPUT_GUARD_H_

#include <string>

#include "store/store.h"

namespace zeb_tool {

// Throws CommandFailed when writing `path` would write into the store.
// Empty and "-" are standard output, refused when it is a file of the
// store (or a second name of one).
void requireOutsideStore(const Store& store, const std::string& path);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_OUTPUT_GUARD_H_
