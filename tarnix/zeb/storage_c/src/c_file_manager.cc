#include "c_file_manager.h"

#include "call_record.h"
#include "file_ids.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {
namespace {

using iface::filemanageri::IManagedFile;
using iface::filemanageri::ManagedFileEntry;

// One file of the host's manager, by id. It keeps the manager, and with it
// the host's user pointer, alive for as long as a stream holds it.
class CManagedFile : public IManagedFile {
 public:
  CManagedFile(std::shared_ptr<CFileManager> manager, int fileId)
      : manager_(std::move(manager)), fileId_(fileId) {}

  bool openFile(int mode, std::string& path) override {
    return manager_->openFile(fileId_, mode, path);
  }
  bool closeFile(int mode) override {
    return manager_->closeFile(fileId_, mode);
  }
  int getFileId() const override { return fileId_; }
  std::string getFileName() const override { return std::string(); }

 private:
  const std::shared_ptr<CFileManager> manager_;
  const int fileId_;
};

}  // namespace

CFileManager::CFileManager(const zeb_file_manager& callbacks)
    : callbacks_(callbacks) {}

CFileManager::~CFileManager() {
  if (callbacks_.release != nullptr) {
    callbacks_.release(callbacks_.user);
  }
}

void CFileManager::forgetFailureReason() {
  CallState& state = callState();
  if (!state.failureReasonSet) return;
  threadTexts().failureReason.clear();
  state.failureReasonSet = false;
}

bool CFileManager::succeeded(const char* callback, std::int32_t result) {
  if (result == 0) {
    forgetFailureReason();
    return true;
  }
  std::string reason;
  CallState& state = callState();
  if (state.failureReasonSet) {
    threadTexts().failureReason.swap(reason);
    state.failureReasonSet = false;
  }
  CallScope* scope = CallScope::current();
  if (scope != nullptr) {
    scope->reportAs(
        kLineFileManagerFailed, callback,
        reason.empty()
            ? formatText("File manager call failed [callback=%s, result=%d]",
                         callback, static_cast<int>(result))
            : formatText("File manager call failed [callback=%s, result=%d, "
                         "reason=%s]",
                         callback, static_cast<int>(result), reason.c_str()));
    scope->noteFileManagerFailure();
  }
  return false;
}

// The storage never asks for these; a host that needs them keeps its own
// list.
std::vector<ManagedFileEntry> CFileManager::listFiles() { return {}; }
int CFileManager::findFile(const std::string&) { return -1; }
bool CFileManager::hasFile(int) { return true; }
std::string CFileManager::getFileName(int) { return std::string(); }

std::shared_ptr<IManagedFile> CFileManager::getFile(int fileId) {
  return std::make_shared<CManagedFile>(shared_from_this(), fileId);
}

std::shared_ptr<IManagedFile> CFileManager::createFile(
    int /*kind*/, const std::string& fileName, int& fileId) {
  std::int32_t id = -1;
  if (!succeeded("zeb_file_manager.create_file", [&] {
        return callbacks_.create_file(callbacks_.user, fileName.c_str(), &id);
      })) {
    id = -1;
  }
  fileId = id;
  return nullptr;  // the storage drops it at once
}

bool CFileManager::openFile(int fileId, int mode, std::string& path) {
  zeb_path_out out{&path, false};
  return succeeded("zeb_file_manager.open_file", [&] {
    return callbacks_.open_file(callbacks_.user, fileId, mode, &out);
  });
}

bool CFileManager::closeFile(int fileId, int mode) {
  return succeeded("zeb_file_manager.close_file", [&] {
    return callbacks_.close_file(callbacks_.user, fileId, mode);
  });
}

// A bitmap whose file was never created has none to delete: the host's
// manager is not asked about an id it never gave.
bool CFileManager::deleteFile(int fileId) {
  if (fileId == kNoFileId) return true;
  return succeeded("zeb_file_manager.delete_file", [&] {
    return callbacks_.delete_file(callbacks_.user, fileId);
  });
}

bool CFileManager::deleteFiles(const std::vector<int>& fileIds) {
  const std::vector<int> withFiles = idsWithFiles(fileIds);
  if (callbacks_.delete_files != nullptr) {
    return succeeded("zeb_file_manager.delete_files", [&] {
      return callbacks_.delete_files(
          callbacks_.user, withFiles.data(),
          static_cast<std::int64_t>(withFiles.size()));
    });
  }
  bool all = true;
  for (const int fileId : withFiles) {
    all = deleteFile(fileId) && all;
  }
  return all;
}

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

extern "C" ZEB_STORAGE_C_API void zeb_set_failure_reason(const char* reason) {
  using kest::tarnix::zeb::c_interface::CallScope;
  if (reason == nullptr || CallScope::current() == nullptr) return;
  try {
    kest::tarnix::zeb::c_interface::threadTexts().failureReason = reason;
    kest::tarnix::zeb::c_interface::callState().failureReasonSet = true;
  } catch (...) {
    // Memory exhausted: the failure is reported without its reason.
  }
}

extern "C" ZEB_STORAGE_C_API void zeb_path_set(zeb_path_out* out,
                                               const char* path) {
  if (out == nullptr || path == nullptr || out->set) {
    return;
  }
  try {
    out->path->assign(path);
    out->set = true;
  } catch (...) {
    // Memory exhausted: the path stays empty, and opening it is reported.
  }
}
