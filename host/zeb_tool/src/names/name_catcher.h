// A file manager in front of another that catches the name the storage
// asks it to create a file under: the one way the tool learns what name the
// library gives a bitmap. In front of nothing it holds no files and only
// catches names, so that the library can be asked about names with nothing
// on disk touched.
#ifndef HOST_ZEB_TOOL_SRC_NAMES_NAME_CATCHER_H_
#define HOST_ZEB_TOOL_SRC_NAMES_NAME_CATCHER_H_

#include <memory>
#include <string>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"

namespace zeb_tool {

// The latest createFile call: the name asked for, and whether a file came
// of it.
struct CreatedFile {
  bool asked = false;
  std::string name;
  bool created = false;
};

class NameCatcher : public kest::iface::filemanageri::IFilemanager {
 public:
  // `inner` does the work; nullptr: no files at all (createFile gives file
  // id 1 and no file).
  explicit NameCatcher(
      std::shared_ptr<kest::iface::filemanageri::IFilemanager> inner);

  const CreatedFile& lastCreated() const { return lastCreated_; }

  std::vector<kest::iface::filemanageri::ManagedFileEntry> listFiles() override;
  std::shared_ptr<kest::iface::filemanageri::IManagedFile> getFile(
      int fileId) override;
  int findFile(const std::string& fileName) override;
  std::shared_ptr<kest::iface::filemanageri::IManagedFile> createFile(
      int kind, const std::string& fileName, int& fileId) override;
  bool hasFile(int fileId) override;
  std::string getFileName(int fileId) override;
  bool deleteFile(int fileId) override;
  bool deleteFiles(const std::vector<int>& fileIds) override;

 private:
  std::shared_ptr<kest::iface::filemanageri::IFilemanager> inner_;
  CreatedFile lastCreated_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_NAMES_NAME_CATCHER_H_
