#include "names/name_probe.h"

#include <memory>
#include <string>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"

namespace zeb_tool {

namespace {

using kest::iface::filemanageri::IFilemanager;
using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::ManagedFileEntry;
using kest::tarnix::zeb::IBitmapStorage;

// Holds no files: it only keeps the last name it was asked to create.
class NameOnlyFileManager : public IFilemanager {
 public:
  const std::string& createdName() const { return createdName_; }

  std::vector<ManagedFileEntry> listFiles() override { return {}; }
  std::shared_ptr<IManagedFile> getFile(int /*fileId*/) override { return nullptr; }
  int findFile(const std::string& /*fileName*/) override { return -1; }
  std::shared_ptr<IManagedFile> createFile(int /*kind*/, const std::string& fileName,
                                           int& fileId) override {
    createdName_ = fileName;
    fileId = 1;
    return nullptr;
  }
  bool hasFile(int /*fileId*/) override { return false; }
  std::string getFileName(int /*fileId*/) override { return std::string(); }
  bool deleteFile(int /*fileId*/) override { return false; }
  bool deleteFiles(const std::vector<int>& /*fileIds*/) override { return false; }

 private:
  std::string createdName_;
};

}  // namespace

std::string libraryNameOf(const NameFields& fields) {
  auto fileManager = std::make_shared<NameOnlyFileManager>();
  std::shared_ptr<IBitmapStorage> storage = IBitmapStorage::GetStorage(fileManager);
  const kest::iface::zebi::BitmapInfo info = toBitmapInfo(fields);
  storage->newBitmap(info);
  return fileManager->createdName();
}

NameFields libraryReadingOf(const std::string& name) {
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(std::make_shared<NameOnlyFileManager>());
  const int bitmapId = storage->idFromName(name);
  storage->bitmapRecovered(name, 1);
  kest::iface::zebi::BitmapInfo info;
  info.setBitmapId(bitmapId);
  storage->getBitmapInfo(info);
  return fromBitmapInfo(bitmapId, info);
}

int libraryIdFromName(const std::string& name) {
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(std::make_shared<NameOnlyFileManager>());
  return storage->idFromName(name);
}

}  // namespace zeb_tool
