// A minimal host of the Zeb.Storage library: a file manager of its own that
// keeps files in one folder, and one bitmap registered, written, read back
// and removed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "vam_qor.h"

namespace fm = kest::iface::filemanageri;
namespace fs = std::filesystem;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;

// Files live in one folder, under the names the storage gives them.
class FolderFileManager : public fm::IFilemanager {
 public:
  explicit FolderFileManager(fs::path folder) : folder_(std::move(folder)) {}

  std::vector<fm::ManagedFileEntry> listFiles() override {
    std::vector<fm::ManagedFileEntry> entries;
    for (const auto& [id, file] : files_) entries.push_back({id, file->name});
    return entries;
  }
  std::shared_ptr<fm::IManagedFile> getFile(int fileId) override {
    const auto file = files_.find(fileId);
    return file != files_.end() ? file->second : nullptr;
  }
  int findFile(const std::string& fileName) override {
    for (const auto& [id, file] : files_) {
      if (file->name == fileName) return id;
    }
    return -1;
  }
  std::shared_ptr<fm::IManagedFile> createFile(int /*kind*/, const std::string& fileName,
                                               int& fileId) override {
    std::ofstream(folder_ / fileName, std::ios::binary);
    fileId = nextId_++;
    files_[fileId] = std::make_shared<File>(fileId, fileName, folder_ / fileName);
    return files_[fileId];
  }
  bool hasFile(int fileId) override { return files_.count(fileId) != 0; }
  std::string getFileName(int fileId) override {
    return hasFile(fileId) ? files_[fileId]->name : std::string();
  }
  bool deleteFile(int fileId) override {
    if (!hasFile(fileId)) return false;
    const bool removed = fs::remove(files_[fileId]->path);
    files_.erase(fileId);
    return removed;
  }
  bool deleteFiles(const std::vector<int>& fileIds) override {
    bool all = true;
    for (const int fileId : fileIds) all = deleteFile(fileId) && all;
    return all;
  }

 private:
  struct File : fm::IManagedFile {
    File(int fileId, std::string fileName, fs::path filePath)
        : id(fileId), name(std::move(fileName)), path(std::move(filePath)) {}
    // The storage opens the file itself, by this path.
    bool openFile(int /*mode*/, std::string& fullPath) override {
      fullPath = path.string();
      return fs::exists(path);
    }
    bool closeFile(int /*mode*/) override { return true; }
    int getFileId() const override { return id; }
    std::string getFileName() const override { return name; }
    int id;
    std::string name;
    fs::path path;
  };

  fs::path folder_;
  std::map<int, std::shared_ptr<File>> files_;
  int nextId_ = 1;
};

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? argv[1] : "example-store";
  fs::create_directories(folder);
  auto fileManager = std::make_shared<FolderFileManager>(folder);
  std::shared_ptr<IBitmapStorage> storage = IBitmapStorage::GetStorage(fileManager);

  // Register a gray bitmap of 4 x 2 pixels under id 7: the storage has the
  // file manager create its file, named after the description.
  kest::iface::zebi::BitmapInfo info;
  info.setBitmapId(7);
  info.setType(kest::iface::zebi::kBitmapTypeGray);
  info.setPixelWidth(4);
  info.setPixelHeight(2);
  info.setResolutionX(300);
  info.setResolutionY(300);
  storage->newBitmap(info);

  const std::vector<unsigned char> pixels = {0, 36, 73, 109, 146, 182, 219, 255};
  std::shared_ptr<IBitmapStream> out = storage->openBitmap(7, false, true);
  out->write(pixels.data(), static_cast<int>(pixels.size()));
  out->close();

  std::shared_ptr<IBitmapStream> in = storage->openBitmap(7, true, false);
  std::vector<unsigned char> back(static_cast<std::size_t>(in->size()));
  in->read(back.data(), static_cast<int>(back.size()));
  in->close();
  storage->closeBitmapFile(7, 0);

  const std::string name = fileManager->listFiles().at(0).fileName;
  storage->removeBitmap(7);

  // The storage reports failures to the diagnostics library, never to us.
  const bool ok = back == pixels && vam_qor_report_count() == 0 &&
                  fileManager->listFiles().empty() && !fs::exists(folder / name);
  std::printf("bitmap 7 in %s: wrote %zu bytes, read back %zu, %s\n", name.c_str(),
              pixels.size(), back.size(), ok ? "the same; removed" : "FAILED");
  return ok ? 0 : 1;
}
