// The entries of a store directory that the file manager does not hold as
// files, yet that a user would take for bitmaps or for trouble: folders and
// links with bitmap file names, and links that lead nowhere. `check` lists
// them beside the files the storage refused.
#ifndef HOST_ZEB_TOOL_SRC_STORE_STORE_ENTRIES_H_
#define HOST_ZEB_TOOL_SRC_STORE_STORE_ENTRIES_H_

#include <string>
#include <vector>

#include "store/store.h"

namespace zeb_tool {

// Sorted by name; the file id of each is -1 (the file manager has none).
std::vector<StrayFile> entriesThatAreNotFiles(const std::string& directory);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_STORE_ENTRIES_H_
