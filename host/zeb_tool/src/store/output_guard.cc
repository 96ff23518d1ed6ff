#include "store/output_guard.h"

#include <cstdio>
#include <string>

#include "base/errors.h"
#include "platform/file_identity.h"
#include "store/store_folder_search.h"

namespace zeb_tool {

void requireOutsideStore(const Store& store, const std::string& path) {
  FileIdentity folder;
  if (!identifyStoreFolder(store, folder)) {
    return;  // the store was opened a moment ago; nothing to compare with
  }
  const bool standard = path.empty() || path == "-";
  const auto refuse = [&]() {
    throw CommandFailed(
        (standard ? std::string("standard output") : "'" + path + "'") +
        (standard ? " is a file of the store '" : " is in the store '") +
        store.directory() +
        "', which holds bitmap files only; write it elsewhere");
  };
  FileIdentity target;
  if (standard) {
    // Checked as a path is, before anything is written: a redirection
    // names a file as well as a path does.
    if (identifyOpenFile(stdout, target) &&
        isInStoreFolder(store, folder, target)) {
      refuse();
    }
    return;
  }
  FileIdentity parent;
  if (identify(parentFolder(path), parent) && parent.sameAs(folder)) {
    refuse();
  }
  // A second name of one of the store's files, from outside it.
  if (identify(path, target) && target.links > 1 &&
      isInStoreFolder(store, folder, target)) {
    refuse();
  }
}

}  // namespace zeb_tool
