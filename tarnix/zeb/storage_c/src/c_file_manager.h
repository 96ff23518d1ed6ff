// The host's C file manager (a struct of callbacks) as the storage's
// IFilemanager. A failing callback is reported and marks the running call.
#ifndef TARNIX_ZEB_STORAGE_C_SRC_C_FILE_MANAGER_H_
#define TARNIX_ZEB_STORAGE_C_SRC_C_FILE_MANAGER_H_

#include <memory>
#include <string>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/tarnix/zeb/zeb_storage_c.h"

// What open_file writes its path through.
struct zeb_path_out {
  std::string* path;
  bool set;
};

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

class CFileManager : public iface::filemanageri::IFilemanager,
                     public std::enable_shared_from_this<CFileManager> {
 public:
  // `callbacks` has all its required callbacks.
  explicit CFileManager(const zeb_file_manager& callbacks);
  // Calls the host's release, once: the storage and every file object
  // handed out are gone.
  ~CFileManager() override;

  std::vector<iface::filemanageri::ManagedFileEntry> listFiles() override;
  std::shared_ptr<iface::filemanageri::IManagedFile> getFile(
      int fileId) override;
  int findFile(const std::string& fileName) override;
  std::shared_ptr<iface::filemanageri::IManagedFile> createFile(
      int kind, const std::string& fileName, int& fileId) override;
  bool hasFile(int fileId) override;
  std::string getFileName(int fileId) override;
  bool deleteFile(int fileId) override;
  bool deleteFiles(const std::vector<int>& fileIds) override;

  bool openFile(int fileId, int mode, std::string& path);
  bool closeFile(int fileId, int mode);

 private:
  // Runs the callback `name` (`call` calls it), and reports its failure,
  // with the reason it gave, unless it returned 0; true when it did.
  template <typename Call>
  static bool succeeded(const char* callback, Call&& call) {
    forgetFailureReason();
    return succeeded(callback, call());
  }
  static void forgetFailureReason();
  static bool succeeded(const char* callback, std::int32_t result);

  zeb_file_manager callbacks_;
};

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_C_SRC_C_FILE_MANAGER_H_
