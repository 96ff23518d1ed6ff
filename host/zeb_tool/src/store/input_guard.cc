#include "store/input_guard.h"

#include "base/errors.h"
#include "platform/file_identity.h"
#include "platform/host_files.h"
#include "store/store_folder_search.h"

namespace zeb_tool {

namespace {

// Whether `source` is one of the files of the store folder `folder`.
// A named path shows its folder; a file with other names, or a standard
// input, is looked for among the folder's files.
bool isStoreFile(const Store& store, const FileIdentity& folder,
                 const FileIdentity& source, const std::string& path) {
  if (source.device != folder.device) {
    return false;
  }
  const bool named = !isStandardStreamPath(path);
  FileIdentity parent;
  if (named && identify(parentFolder(path), parent) && parent.sameAs(folder)) {
    return true;
  }
  if (named && source.links < 2) {
    return false;
  }
  return isInStoreFolder(store, folder, source);
}

void check(const Store& store, const std::string& path,
           const FileIdentity& source) {
  FileIdentity folder;
  if (!identifyStoreFolder(store, folder)) {
    return;  // the store was opened a moment ago; nothing to compare with
  }
  if (isStoreFile(store, folder, source, path)) {
    const std::string name =
        isStandardStreamPath(path) ? "standard input" : "'" + path + "'";
    throw CommandFailed(
        name + " is a file of the store '" + store.directory() +
        "', which a bitmap's data never comes from; copy it out of the "
        "store first (zeb read)");
  }
}

}  // namespace

void requireInputOutsideStore(const Store& store, const std::string& path,
                              std::FILE* input) {
  FileIdentity source;
  if (identifyOpenFile(input, source)) {
    check(store, path, source);
  }
}

void requireInputPathOutsideStore(const Store& store, const std::string& path) {
  if (isStandardStreamPath(path)) {
    requireInputOutsideStore(store, path, stdin);
    return;
  }
  FileIdentity source;
  if (identify(path, source)) {
    check(store, path, source);
  }
}

}  // namespace zeb_tool
