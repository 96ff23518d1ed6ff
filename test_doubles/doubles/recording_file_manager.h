// A file manager and file objects that log every call with its arguments and
// answer as a test tells them to. Hooks run inside a call, so a test can call
// back into the storage or wait on another thread from there.
#ifndef TESTING_DOUBLES_RECORDING_FILE_MANAGER_H_
#define TESTING_DOUBLES_RECORDING_FILE_MANAGER_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"

namespace zeb_test {

using kest::iface::filemanageri::IFilemanager;
using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::ManagedFileEntry;

// The log shared by a file manager and its file objects, one line per call:
// "createFile(0,zeb_5_640_480_17_600_300_4.gray)", "getFile(7)",
// "openFile#7(0)", "closeFile#7(2)", "deleteFile(7)", "deleteFiles(1,2)".
class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class RecordingFile : public IManagedFile {
 public:
  RecordingFile(int fileId, std::shared_ptr<CallLog> log)
      : fileId_(fileId), log_(std::move(log)) {}

  bool openFile(int mode, std::string& path) override {
    log_->add("openFile#" + std::to_string(fileId_) + "(" +
              std::to_string(mode) + ")");
    if (onOpen) onOpen();
    path = openPath;
    return openResult;
  }
  bool closeFile(int mode) override {
    log_->add("closeFile#" + std::to_string(fileId_) + "(" +
              std::to_string(mode) + ")");
    if (onClose) onClose();
    return closeResult;
  }
  int getFileId() const override { return fileId_; }
  std::string getFileName() const override { return fileName; }

  // What openFile writes into the path and returns.
  std::string openPath;
  bool openResult = true;
  bool closeResult = true;
  std::string fileName;
  std::function<void()> onOpen;
  std::function<void()> onClose;

 private:
  int fileId_;
  std::shared_ptr<CallLog> log_;
};

class RecordingFileManager : public IFilemanager {
 public:
  RecordingFileManager() : log_(std::make_shared<CallLog>()) {}
  ~RecordingFileManager() override {
    if (onDestroy) onDestroy();
  }

  std::vector<ManagedFileEntry> listFiles() override {
    log_->add("listFiles()");
    std::vector<ManagedFileEntry> entries;
    for (const auto& file : files_) {
      entries.push_back({file.first, file.second->fileName});
    }
    return entries;
  }
  std::shared_ptr<IManagedFile> getFile(int fileId) override {
    log_->add("getFile(" + std::to_string(fileId) + ")");
    if (onGetFile) onGetFile();
    if (getFileReturnsEmpty) return nullptr;
    return file(fileId);
  }
  int findFile(const std::string& fileName) override {
    log_->add("findFile(" + fileName + ")");
    for (const auto& file : files_) {
      if (file.second->fileName == fileName) return file.first;
    }
    return -1;
  }
  std::shared_ptr<IManagedFile> createFile(int kind,
                                           const std::string& fileName,
                                           int& fileId) override {
    log_->add("createFile(" + std::to_string(kind) + "," + fileName + ")");
    createdNames.push_back(fileName);
    fileId = nextFileId++;
    std::shared_ptr<RecordingFile> created = file(fileId);
    created->fileName = fileName;
    if (onCreate) onCreate();
    return created;
  }
  bool hasFile(int fileId) override {
    log_->add("hasFile(" + std::to_string(fileId) + ")");
    return files_.count(fileId) != 0;
  }
  std::string getFileName(int fileId) override {
    log_->add("getFileName(" + std::to_string(fileId) + ")");
    const auto found = files_.find(fileId);
    return found == files_.end() ? std::string() : found->second->fileName;
  }
  bool deleteFile(int fileId) override {
    log_->add("deleteFile(" + std::to_string(fileId) + ")");
    if (onDelete) onDelete();
    return true;
  }
  bool deleteFiles(const std::vector<int>& fileIds) override {
    std::string call = "deleteFiles(";
    for (std::size_t i = 0; i < fileIds.size(); ++i) {
      call += (i > 0 ? "," : "") + std::to_string(fileIds[i]);
    }
    log_->add(call + ")");
    if (onDeleteMany) onDeleteMany();
    return true;
  }

  // The file object of `fileId`, made on first use; the same object every
  // time, so a test can set its answers before the storage asks for it.
  std::shared_ptr<RecordingFile> file(int fileId) {
    std::shared_ptr<RecordingFile>& slot = files_[fileId];
    if (!slot) slot = std::make_shared<RecordingFile>(fileId, log_);
    return slot;
  }

  std::vector<std::string> calls() const { return log_->calls(); }
  void clearCalls() { log_->clear(); }

  int nextFileId = 1;
  bool getFileReturnsEmpty = false;
  std::vector<std::string> createdNames;
  std::function<void()> onGetFile;
  std::function<void()> onCreate;
  std::function<void()> onDelete;
  std::function<void()> onDeleteMany;
  std::function<void()> onDestroy;

 private:
  std::shared_ptr<CallLog> log_;
  std::map<int, std::shared_ptr<RecordingFile>> files_;
};

}  // namespace zeb_test

#endif  // TESTING_DOUBLES_RECORDING_FILE_MANAGER_H_
