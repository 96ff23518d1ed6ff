#include "store/output_guard.h"

#include <string>

#include "base/errors.h"
#include "platform/file_identity.h"

namespace zeb_tool {

void requireOutsideStore(const Store& store, const std::string& path) {
  if (path.empty() || path == "-") {
    return;
  }
  FileIdentity folder;
  if (!identify(store.directory(), folder)) {
    return;  // the store was opened a moment ago; nothing to compare with
  }
  const auto refuse = [&]() {
    throw CommandFailed("'" + path + "' is in the store '" + store.directory() +
                        "', which holds bitmap files only; write it elsewhere");
  };
  FileIdentity parent;
  if (identify(parentFolder(path), parent) && parent.sameAs(folder)) {
    refuse();
  }
  // A second name of one of the store's files, from outside it.
  FileIdentity target;
  if (identify(path, target) && target.links > 1) {
    for (const StoredBitmap& bitmap : store.bitmaps()) {
      FileIdentity file;
      if (identify(store.pathOf(bitmap), file) && file.sameAs(target)) {
        refuse();
      }
    }
  }
}

}  // namespace zeb_tool
