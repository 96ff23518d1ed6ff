// A file manager that does nothing, so that registry benchmarks measure the
// storage and not a host's files. Every file object opens to one fixed path.
#ifndef BENCH_NULL_FILE_MANAGER_H_
#define BENCH_NULL_FILE_MANAGER_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"

namespace zeb_bench {

class NullFile : public kest::iface::filemanageri::IManagedFile {
 public:
  explicit NullFile(std::string path) : path_(std::move(path)) {}
  bool openFile(int /*mode*/, std::string& path) override {
    path = path_;
    return true;
  }
  bool closeFile(int /*mode*/) override { return true; }
  int getFileId() const override { return 0; }
  std::string getFileName() const override { return std::string(); }

 private:
  std::string path_;
};

class NullFileManager : public kest::iface::filemanageri::IFilemanager {
 public:
  explicit NullFileManager(std::string path = std::string())
      : file_(std::make_shared<NullFile>(std::move(path))) {}

  std::vector<kest::iface::filemanageri::ManagedFileEntry> listFiles()
      override {
    return {};
  }
  std::shared_ptr<kest::iface::filemanageri::IManagedFile> getFile(
      int /*fileId*/) override {
    return file_;
  }
  int findFile(const std::string& /*fileName*/) override { return -1; }
  std::shared_ptr<kest::iface::filemanageri::IManagedFile> createFile(
      int /*kind*/, const std::string& /*fileName*/, int& fileId) override {
    fileId = ++lastId_;
    return nullptr;
  }
  bool hasFile(int /*fileId*/) override { return true; }
  std::string getFileName(int /*fileId*/) override { return std::string(); }
  bool deleteFile(int /*fileId*/) override { return true; }
  bool deleteFiles(const std::vector<int>& /*fileIds*/) override {
    return true;
  }

 private:
  std::shared_ptr<NullFile> file_;
  int lastId_ = 0;
};

}  // namespace zeb_bench

#endif  // BENCH_NULL_FILE_MANAGER_H_
