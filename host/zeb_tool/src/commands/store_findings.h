// What `zeb check` finds in a store, for check itself and for the page of
// `zeb sheet`: every entry the storage was not given, then each bitmap file
// that does not hold its pixel data and each with other names.
#ifndef HOST_ZEB_TOOL_SRC_COMMANDS_STORE_FINDINGS_H_
#define HOST_ZEB_TOOL_SRC_COMMANDS_STORE_FINDINGS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "store/store.h"

namespace zeb_tool {

struct StoreFindings {
  // Strays in the file manager's order, then the entries that are not
  // files, then the bitmaps' problems in id order.
  std::vector<StrayFile> entries;
  std::size_t bitmaps = 0;  // recovered
  std::size_t broken = 0;   // not whole
  std::size_t linked = 0;   // with other names

  // "3 files: 2 bitmap files recovered, 1 other; ...", without a line end.
  std::string summary() const;
};

// The store must have been opened with Recovery::kEveryBitmap.
StoreFindings findStoreProblems(const Store& store);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_COMMANDS_STORE_FINDINGS_H_
