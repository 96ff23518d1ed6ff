// The library's directory file manager as the storage's IFilemanager. The
// directory file manager answers a failing call with a plain result (no
// file id, false) and keeps the reason in lastError(); this forwarder turns
// each such failure into a report that marks the running call, as a failing
// callback of the host's file manager does.
#ifndef TARNIX_ZEB_STORAGE_C_SRC_DIRECTORY_FILES_H_
#define TARNIX_ZEB_STORAGE_C_SRC_DIRECTORY_FILES_H_

#include <memory>
#include <string>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "zeb_host/directory_file_manager.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

class DirectoryFiles : public iface::filemanageri::IFilemanager {
 public:
  explicit DirectoryFiles(
      std::shared_ptr<zeb_host::DirectoryFileManager> files);

  std::vector<iface::filemanageri::ManagedFileEntry> listFiles() override;
  // A file that cannot be opened is reported by the storage itself.
  std::shared_ptr<iface::filemanageri::IManagedFile> getFile(
      int fileId) override;
  int findFile(const std::string& fileName) override;
  // When the storage registers an id anew over its former entry of the
  // same description, the name is already held, by the former entry's
  // file: the new entry takes that file over, so that it is neither left
  // on disk unregistered nor registered without a file.
  std::shared_ptr<iface::filemanageri::IManagedFile> createFile(
      int kind, const std::string& fileName, int& fileId) override;
  bool hasFile(int fileId) override;
  std::string getFileName(int fileId) override;
  // The file id -1, which the storage keeps for a bitmap whose file could
  // not be created, has no file to delete: it is passed over, not reported.
  bool deleteFile(int fileId) override;
  bool deleteFiles(const std::vector<int>& fileIds) override;

 private:
  // Reports that `call` failed, with `reason` (by default the directory
  // file manager's lastError()).
  void reportFailure(const char* call) const;
  void reportFailure(const char* call, const std::string& reason) const;

  const std::shared_ptr<zeb_host::DirectoryFileManager> files_;
};

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_C_SRC_DIRECTORY_FILES_H_
