/*
 * Passes each file manager call on to the inner manager, or answers as an empty one would when
 * there is none: no files, -1 from a search, false from a deletion. Only createFile does more,
 * keeping its latest request for lastCreated.
 */
#include "names/name_catcher.h"

#include <utility>

namespace zeb_tool {

using kest::iface::filemanageri::IFilemanager;
using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::ManagedFileEntry;

NameCatcher::NameCatcher(std::shared_ptr<IFilemanager> inner)
    : inner_(std::move(inner)) {}

std::vector<ManagedFileEntry> NameCatcher::listFiles() {
  return inner_ ? inner_->listFiles() : std::vector<ManagedFileEntry>();
}

std::shared_ptr<IManagedFile> NameCatcher::getFile(int fileId) {
  return inner_ ? inner_->getFile(fileId) : nullptr;
}

int NameCatcher::findFile(const std::string& fileName) {
  return inner_ ? inner_->findFile(fileName) : -1;
}

std::shared_ptr<IManagedFile> NameCatcher::createFile(
    int kind, const std::string& fileName, int& fileId) {
  // Recorded before the inner manager is tried, so the name is kept even when no file comes of it;
  // `created` turns true only after a file was returned. Each call replaces the record of the one
  // before.
  lastCreated_ = CreatedFile{true, fileName, false};
  if (!inner_) {
    fileId = 1;
    return nullptr;
  }
  std::shared_ptr<IManagedFile> file =
      inner_->createFile(kind, fileName, fileId);
  lastCreated_.created = file != nullptr;
  return file;
}

bool NameCatcher::hasFile(int fileId) {
  return inner_ && inner_->hasFile(fileId);
}

std::string NameCatcher::getFileName(int fileId) {
  return inner_ ? inner_->getFileName(fileId) : std::string();
}

bool NameCatcher::deleteFile(int fileId) {
  return inner_ && inner_->deleteFile(fileId);
}

bool NameCatcher::deleteFiles(const std::vector<int>& fileIds) {
  return inner_ && inner_->deleteFiles(fileIds);
}

}  // namespace zeb_tool
