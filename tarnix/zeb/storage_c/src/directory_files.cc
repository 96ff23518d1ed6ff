#include "directory_files.h"

#include <utility>

#include "call_record.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

using iface::filemanageri::IManagedFile;
using iface::filemanageri::ManagedFileEntry;

namespace {

// What the storage registers a bitmap under when its file was not created.
constexpr int kNoFileId = -1;

}  // namespace

DirectoryFiles::DirectoryFiles(
    std::shared_ptr<zeb_host::DirectoryFileManager> files)
    : files_(std::move(files)) {}

void DirectoryFiles::reportFailure(const char* call) const {
  CallScope* scope = CallScope::current();
  if (scope == nullptr) return;
  // lastError() is the calling thread's: the failed call was made just now
  // on this thread.
  scope->reportAs(kLineDirectoryFileManagerFailed, call,
                  formatText("File manager call failed [call=%s, reason=%s]",
                             call, files_->lastError().message.c_str()));
  scope->noteFileManagerFailure();
}

std::vector<ManagedFileEntry> DirectoryFiles::listFiles() {
  return files_->listFiles();
}

std::shared_ptr<IManagedFile> DirectoryFiles::getFile(int fileId) {
  return files_->getFile(fileId);
}

int DirectoryFiles::findFile(const std::string& fileName) {
  return files_->findFile(fileName);
}

std::shared_ptr<IManagedFile> DirectoryFiles::createFile(
    int kind, const std::string& fileName, int& fileId) {
  std::shared_ptr<IManagedFile> file =
      files_->createFile(kind, fileName, fileId);
  if (fileId == kNoFileId) reportFailure("DirectoryFileManager.createFile");
  return file;
}

bool DirectoryFiles::hasFile(int fileId) { return files_->hasFile(fileId); }

std::string DirectoryFiles::getFileName(int fileId) {
  return files_->getFileName(fileId);
}

bool DirectoryFiles::deleteFile(int fileId) {
  if (fileId == kNoFileId) return true;
  if (files_->deleteFile(fileId)) return true;
  reportFailure("DirectoryFileManager.deleteFile");
  return false;
}

bool DirectoryFiles::deleteFiles(const std::vector<int>& fileIds) {
  // The directory file manager refuses the whole list for one id it does
  // not hold, so the id without a file must not reach it.
  std::vector<int> withFiles;
  withFiles.reserve(fileIds.size());
  for (const int fileId : fileIds) {
    if (fileId != kNoFileId) withFiles.push_back(fileId);
  }
  if (withFiles.empty() || files_->deleteFiles(withFiles)) return true;
  reportFailure("DirectoryFileManager.deleteFiles");
  return false;
}

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
