/*
 * Forwards the storage's file calls to the directory file manager and turns failed creations and
 * deletions into reports on the running CallScope, which also raise that call's status. Listing,
 * lookup and name calls pass straight through. Creation has one recovery path, which depends on
 * the storage's own report having come immediately before it.
 */
#include "directory_files.h"

#include <utility>

#include "call_record.h"
#include "file_ids.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

using iface::filemanageri::IManagedFile;
using iface::filemanageri::ManagedFileEntry;

DirectoryFiles::DirectoryFiles(
    std::shared_ptr<zeb_host::DirectoryFileManager> files)
    : files_(std::move(files)) {}

void DirectoryFiles::reportFailure(const char* call) const {
  // lastError() is the calling thread's: the failed call was made just now
  // on this thread.
  reportFailure(call, files_->lastError().message);
}

void DirectoryFiles::reportFailure(const char* call,
                                   const std::string& reason) const {
  CallScope* scope = CallScope::current();
  // Without a running call there is no status to raise, so the failure is dropped here and only
  // the caller's return value shows it.
  if (scope == nullptr) return;
  scope->reportAs(kLineDirectoryFileManagerFailed, call,
                  formatText("File manager call failed [call=%s, reason=%s]",
                             call, reason.c_str()));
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
  // Failure is judged by the id, not by the returned pointer.
  if (fileId != kNoFileId) return file;
  // Copied before findFile and getFile run, so the reason reported at the end is the one
  // createFile left.
  const zeb_host::FileManagerError refused = files_->lastError();
  CallScope* scope = CallScope::current();
  // A held name alone is not enough: the latest report must be the storage's one about the
  // existing bitmap. Any other report in between, or one that was not kept, makes this an ordinary
  // failure.
  if (refused.code == zeb_host::FileManagerErrorCode::kNameExists &&
      scope != nullptr &&
      scope->lastReportWas(kStorageReportFile, kStorageLineBitmapExists)) {
    const int held = files_->findFile(fileName);
    // If the name can no longer be found, the refusal is reported after all and fileId stays at
    // kNoFileId.
    if (held != kNoFileId) {
      fileId = held;
      return files_->getFile(held);
    }
  }
  reportFailure("DirectoryFileManager.createFile", refused.message);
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
  const std::vector<int> withFiles = idsWithFiles(fileIds);
  // A list such as {-1, -1} filters down to nothing and succeeds without a call; {-1, 7} passes on
  // only 7.
  if (withFiles.empty() || files_->deleteFiles(withFiles)) return true;
  reportFailure("DirectoryFileManager.deleteFiles");
  return false;
}

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
