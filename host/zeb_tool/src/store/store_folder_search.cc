/*
 * Tells whether a file is an entry of the store folder by comparing file identities, not paths.
 * The caller gets the folder's identity once and passes it to each search.
 */
#include "store/store_folder_search.h"

#include <filesystem>
#include <system_error>

#include "zeb_host/path_text.h"

namespace zeb_tool {

namespace fs = std::filesystem;

bool identifyStoreFolder(const Store& store, FileIdentity& folder) {
  return identify(store.heldDirectory(), folder);
}

bool isInStoreFolder(const Store& store, const FileIdentity& folder,
                     const FileIdentity& file) {
  if (file.device != folder.device) {
    return false;
  }
  std::error_code error;
  for (fs::directory_iterator
           entry(zeb_host::pathOfText(store.heldDirectory()), error),
       end;
       !error && entry != end; entry.increment(error)) {
    FileIdentity found;
    // An entry that cannot be identified is passed over, and the walk goes on.
    if (identify(entry->path().string(), found) && found.sameAs(file)) {
      return true;
    }
  }
  return false;
}

}  // namespace zeb_tool
