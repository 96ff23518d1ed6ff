/*
 * Opens the host file manager over a store directory, turning a failed open into CommandFailed,
 * and later fetches its last error text through the general interface.
 */
#include <memory>
#include <string>

#include "errors.h"
#include "store.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_tool {

std::shared_ptr<kest::iface::filemanageri::IFilemanager> makeDirectoryFileManager(
    const std::string& directory) {
  zeb_host::FileManagerError error;
  std::shared_ptr<zeb_host::DirectoryFileManager> fileManager =
      zeb_host::DirectoryFileManager::open(directory, &error);
  if (fileManager == nullptr) {
    throw CommandFailed("cannot open the store: " + error.message);
  }
  return fileManager;
}

std::string lastFileManagerError(kest::iface::filemanageri::IFilemanager& fileManager) {
  // Only this class is asked for an error text; any other manager gives an empty string.
  auto* directory = dynamic_cast<zeb_host::DirectoryFileManager*>(&fileManager);
  return directory != nullptr ? directory->lastError().message : std::string();
}

}  // namespace zeb_tool
