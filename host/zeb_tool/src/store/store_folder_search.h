// Whether a file is one of the store's: looked for among the entries of the
// folder the run holds, by what the operating system takes for one file, so
// that a second name (hard link) of a store file elsewhere, a link to one
// and a standard stream redirected to one are all found alike.
#ifndef HOST_ZEB_TOOL_SRC_STORE_STORE_FOLDER_SEARCH_H_
#define HOST_ZEB_TOOL_SRC_STORE_STORE_FOLDER_SEARCH_H_

#include "platform/file_identity.h"
#include "store/store.h"

namespace zeb_tool {

// The identity of the folder the run holds; false when it cannot be had.
bool identifyStoreFolder(const Store& store, FileIdentity& folder);

// Whether `file` is an entry of the store's folder `folder` (from
// identifyStoreFolder). Only a file on the folder's own device can be, so
// any other costs no walk of the folder.
bool isInStoreFolder(const Store& store, const FileIdentity& folder,
                     const FileIdentity& file);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_STORE_FOLDER_SEARCH_H_
