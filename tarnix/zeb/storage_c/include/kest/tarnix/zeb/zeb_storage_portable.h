// The storage and stream interfaces of kest/tarnix/zeb/ibitmap_storage.h and
// ibitmap_stream.h for a host built with any C++ compiler and standard
// library: header only, over the C interface, so that only C crosses the
// library's boundary. A host built with the library's own compiler (g++ and
// libstdc++ for the shipped builds) links Zeb::storage directly instead; one
// built with another (MSVC, clang with libc++) links Zeb::storage_c and
// includes this header.
//
// The interfaces are those of the C++ headers, in namespace
// kest::tarnix::zeb::portable, with BitmapInfo and BitmapType of their own
// (BitmapInfo here is an inline class, so the host needs no bitmap-interface
// library). The host's file manager is the same IFilemanager of
// kest/iface/filemanageri/ifilemanager.h, compiled with the host's compiler.
//
//   namespace zeb = kest::tarnix::zeb::portable;
//   std::vector<kest::iface::filemanageri::ManagedFileEntry> files;
//   auto storage = zeb::OpenDirectoryStorage("/var/lib/bitmaps", &files);
//   for (const auto& file : files) storage->bitmapRecovered(file.fileName,
//   file.fileId);
//
// Failures behave as through the C++ interface: each is one fatal report to
// the diagnostics library and the operation goes on; nothing is returned.
// LastReports() gives the reports that the calling thread's latest
// operation made. Exceptions: as in the C++ interface, only memory
// exhausted reaches the host (as std::bad_alloc). What the host's file
// manager throws is caught at the boundary and counts as that call's
// failure, which is reported. The differences from the C++ interface:
// - a stream's seek, read and write refuse a negative position or size
//   (an "Invalid argument" report) instead of handing it to the system;
// - a file manager call that fails is reported as well ("File manager call
//   failed"), where the C++ storage ignores it;
// - a stream's close gives its file back through getFile(fileId)->closeFile,
//   so a file manager must hand out the same file object for an id (or one
//   that closes the same file) on each getFile call.
#ifndef KEST_TARNIX_ZEB_ZEB_STORAGE_PORTABLE_H_
#define KEST_TARNIX_ZEB_ZEB_STORAGE_PORTABLE_H_

#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/iface/ireference.h"
#include "kest/tarnix/zeb/zeb_storage_c.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace portable {

// The kinds of bitmap. Values 0 to 7 are known; any other 32-bit value is
// carried unchanged.
enum BitmapType : std::int32_t {
  kBitmapTypeRas = 0,
  kBitmapTypeMll = 1,
  kBitmapTypeMkro = 2,
  kBitmapTypeGray = 3,
  kBitmapTypeRgb = 4,
  kBitmapTypeCmyk = 5,
  kBitmapTypeMkroAlt = 6,
  kBitmapTypeYcc = 7,
};

// The bitmap description, with the members of kest::iface::zebi::BitmapInfo.
class BitmapInfo {
 public:
  int getBitmapId() const { return info_.bitmap_id; }
  void setBitmapId(int bitmapId) { info_.bitmap_id = bitmapId; }
  BitmapType getType() const { return static_cast<BitmapType>(info_.type); }
  void setType(BitmapType type) { info_.type = type; }
  int getPixelWidth() const { return info_.pixel_width; }
  void setPixelWidth(int pixelWidth) { info_.pixel_width = pixelWidth; }
  int getPixelHeight() const { return info_.pixel_height; }
  void setPixelHeight(int pixelHeight) { info_.pixel_height = pixelHeight; }
  int getResolutionX() const { return info_.resolution_x; }
  void setResolutionX(int resolutionX) { info_.resolution_x = resolutionX; }
  int getResolutionY() const { return info_.resolution_y; }
  void setResolutionY(int resolutionY) { info_.resolution_y = resolutionY; }
  int getExternalId() const { return info_.external_id; }
  void setExternalId(int externalId) { info_.external_id = externalId; }
  bool getSensitive() const { return info_.sensitive != 0; }
  void setSensitive(bool sensitive) { info_.sensitive = sensitive ? 1 : 0; }
  int getSize() const { return info_.size; }
  void setSize(int size) { info_.size = size; }
  int getSizeCompressed() const { return info_.size_compressed; }
  void setSizeCompressed(int sizeCompressed) {
    info_.size_compressed = sizeCompressed;
  }

  // The C description it carries.
  const zeb_bitmap_info& c() const { return info_; }
  zeb_bitmap_info& c() { return info_; }

 private:
  // Every number starts at 0, the type at kBitmapTypeRas, the flag clear.
  zeb_bitmap_info info_ = ZEB_BITMAP_INFO_INIT;
};

// One report of the calling thread's latest operation.
struct Report {
  std::string message;
  std::string sourceFile;
  int line = 0;
  std::string function;
  std::string component;
  int code = 0;
};

// The reports that the calling thread's latest operation made, in order
// (at most ZEB_KEPT_REPORTS of them; LastReportCount() counts all).
inline std::vector<Report> LastReports() {
  std::vector<Report> reports;
  zeb_report report = ZEB_REPORT_INIT;
  for (std::int32_t i = 0; zeb_last_report(i, &report) == ZEB_OK; ++i) {
    reports.push_back(Report{report.message, report.source_file, report.line,
                             report.function, report.component, report.code});
  }
  return reports;
}

inline int LastReportCount() { return zeb_last_report_count(); }

// As kest::tarnix::zeb::IBitmapStream.
struct IBitmapStream : public iface::IReference {
  virtual int size() = 0;
  virtual void seek(int position) = 0;
  virtual void read(void* buffer, int size) = 0;
  virtual void write(const void* buffer, int size) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual std::string getFileName() const = 0;
};

// As kest::tarnix::zeb::IBitmapStorage.
struct IBitmapStorage : public iface::IReference {
  static constexpr int kNoBitmapId = INT_MIN;

  // A storage over the host's file manager, which must not be empty.
  static std::shared_ptr<IBitmapStorage> GetStorage(
      std::shared_ptr<iface::filemanageri::IFilemanager> fileManager);

  virtual void removeBitmap(int bitmapId) = 0;
  virtual void removeBitmaps(const std::vector<int>& bitmapIds) = 0;
  virtual std::shared_ptr<IBitmapStream> openBitmap(int bitmapId, bool read,
                                                    bool write) = 0;
  virtual std::string openBitmapFile(int bitmapId, int mode) = 0;
  virtual void closeBitmapFile(int bitmapId, int mode) = 0;
  virtual int idFromName(const std::string& fileName) const = 0;
  virtual BitmapType getBitmapType(int bitmapId) = 0;
  virtual void newBitmap(const BitmapInfo& info) = 0;
  virtual void bitmapRecovered(const std::string& fileName, int fileId) = 0;
  virtual void getBitmapInfo(BitmapInfo& info) = 0;
};

// A storage over `directory` with the library's directory file manager;
// empty when the folder cannot be used (LastReports() says why). `files`,
// when given, receives the files the folder holds, for bitmapRecovered.
std::shared_ptr<IBitmapStorage> OpenDirectoryStorage(
    const std::string& directory,
    std::vector<iface::filemanageri::ManagedFileEntry>* files = nullptr);

namespace detail {

// Memory exhausted is the one failure that reaches a C++ host.
inline void throwIfOutOfMemory(zeb_status status) {
  if (status == ZEB_OUT_OF_MEMORY) throw std::bad_alloc();
}

class StreamOverC : public IBitmapStream {
 public:
  explicit StreamOverC(zeb_stream* stream) : stream_(stream) {}
  ~StreamOverC() override { zeb_stream_release(stream_); }
  StreamOverC(const StreamOverC&) = delete;
  StreamOverC& operator=(const StreamOverC&) = delete;

  int size() override {
    std::int64_t size = 0;
    throwIfOutOfMemory(zeb_stream_size(stream_, &size));
    return static_cast<int>(size);
  }
  void seek(int position) override {
    throwIfOutOfMemory(zeb_stream_seek(stream_, position));
  }
  void read(void* buffer, int size) override {
    throwIfOutOfMemory(zeb_stream_read(stream_, buffer, size));
  }
  void write(const void* buffer, int size) override {
    throwIfOutOfMemory(zeb_stream_write(stream_, buffer, size));
  }
  void close() override { throwIfOutOfMemory(zeb_stream_close(stream_)); }
  bool isOpen() const override {
    std::int32_t open = 0;
    throwIfOutOfMemory(zeb_stream_is_open(stream_, &open));
    return open != 0;
  }
  std::string getFileName() const override {
    const char* name = "";
    throwIfOutOfMemory(zeb_stream_get_file_name(stream_, &name));
    return name;
  }

 private:
  zeb_stream* const stream_;
};

class StorageOverC : public IBitmapStorage {
 public:
  StorageOverC(zeb_storage* storage, bool overDirectory)
      : storage_(storage), overDirectory_(overDirectory) {}
  ~StorageOverC() override { zeb_storage_release(storage_); }
  StorageOverC(const StorageOverC&) = delete;
  StorageOverC& operator=(const StorageOverC&) = delete;

  void removeBitmap(int bitmapId) override {
    throwIfOutOfMemory(zeb_storage_remove_bitmap(storage_, bitmapId));
  }
  void removeBitmaps(const std::vector<int>& bitmapIds) override {
    throwIfOutOfMemory(zeb_storage_remove_bitmaps(
        storage_, bitmapIds.data(),
        static_cast<std::int64_t>(bitmapIds.size())));
  }
  std::shared_ptr<IBitmapStream> openBitmap(int bitmapId, bool read,
                                            bool write) override {
    zeb_stream* stream = nullptr;
    const zeb_status status = zeb_storage_open_bitmap(
        storage_, bitmapId, read ? 1 : 0, write ? 1 : 0, &stream);
    throwIfOutOfMemory(status);
    try {
      return std::make_shared<StreamOverC>(stream);
    } catch (...) {
      zeb_stream_release(stream);
      throw;
    }
  }
  std::string openBitmapFile(int bitmapId, int mode) override {
    const char* path = "";
    throwIfOutOfMemory(
        zeb_storage_open_bitmap_file(storage_, bitmapId, mode, &path));
    return path;
  }
  void closeBitmapFile(int bitmapId, int mode) override {
    throwIfOutOfMemory(zeb_storage_close_bitmap_file(storage_, bitmapId, mode));
  }
  int idFromName(const std::string& fileName) const override {
    std::int32_t id = kNoBitmapId;
    throwIfOutOfMemory(
        zeb_storage_id_from_name(storage_, fileName.c_str(), &id));
    return id;
  }
  BitmapType getBitmapType(int bitmapId) override {
    std::int32_t type = kBitmapTypeRas;
    throwIfOutOfMemory(zeb_storage_get_bitmap_type(storage_, bitmapId, &type));
    return static_cast<BitmapType>(type);
  }
  void newBitmap(const BitmapInfo& info) override {
    throwIfOutOfMemory(zeb_storage_new_bitmap(storage_, &info.c()));
  }
  void bitmapRecovered(const std::string& fileName, int fileId) override {
    throwIfOutOfMemory(
        zeb_storage_bitmap_recovered(storage_, fileName.c_str(), fileId));
  }
  void getBitmapInfo(BitmapInfo& info) override {
    throwIfOutOfMemory(zeb_storage_get_bitmap_info(storage_, &info.c()));
  }

  // The files of a storage over a folder.
  std::vector<iface::filemanageri::ManagedFileEntry> listFiles() {
    std::vector<iface::filemanageri::ManagedFileEntry> files;
    if (overDirectory_) {
      throwIfOutOfMemory(zeb_storage_list_files(storage_, &addFile, &files));
    }
    return files;
  }

 private:
  static std::int32_t addFile(void* user, std::int32_t fileId,
                              const char* fileName) {
    try {
      static_cast<std::vector<iface::filemanageri::ManagedFileEntry>*>(user)
          ->push_back(iface::filemanageri::ManagedFileEntry{fileId, fileName});
      return 0;
    } catch (...) {
      return 1;
    }
  }

  zeb_storage* const storage_;
  const bool overDirectory_;
};

// The host's IFilemanager as the C callbacks. A callback answers 0 when the
// call succeeded, 1 when getFile gave no file object, 2 when the operation
// returned false, and -1 when it threw (with what the exception said as the
// failure's reason).
class FileManagerBridge {
 public:
  explicit FileManagerBridge(
      std::shared_ptr<iface::filemanageri::IFilemanager> files)
      : files_(std::move(files)) {}

  zeb_file_manager callbacks() {
    zeb_file_manager callbacks = ZEB_FILE_MANAGER_INIT;
    callbacks.user = this;
    callbacks.create_file = &createFile;
    callbacks.open_file = &openFile;
    callbacks.close_file = &closeFile;
    callbacks.delete_file = &deleteFile;
    callbacks.delete_files = &deleteFiles;
    callbacks.release = &release;
    return callbacks;
  }

 private:
  // A callback whose operation threw answers -1, and the library's report
  // keeps what the exception said.
  static std::int32_t failedWithTheExceptionsText() {
    try {
      throw;
    } catch (const std::exception& error) {
      zeb_set_failure_reason(error.what());
    } catch (...) {
      zeb_set_failure_reason("unknown exception");
    }
    return -1;
  }
  static FileManagerBridge& self(void* user) {
    return *static_cast<FileManagerBridge*>(user);
  }
  static std::int32_t createFile(void* user, const char* fileName,
                                 std::int32_t* fileId) {
    try {
      int id = -1;
      self(user).files_->createFile(0, fileName, id);
      *fileId = id;
      return 0;
    } catch (...) {
      return failedWithTheExceptionsText();
    }
  }
  static std::int32_t openFile(void* user, std::int32_t fileId,
                               std::int32_t mode, zeb_path_out* out) {
    try {
      const std::shared_ptr<iface::filemanageri::IManagedFile> file =
          self(user).files_->getFile(fileId);
      if (file == nullptr) return 1;
      std::string path;
      const bool opened = file->openFile(mode, path);
      zeb_path_set(out, path.c_str());
      return opened ? 0 : 2;
    } catch (...) {
      return failedWithTheExceptionsText();
    }
  }
  static std::int32_t closeFile(void* user, std::int32_t fileId,
                                std::int32_t mode) {
    try {
      const std::shared_ptr<iface::filemanageri::IManagedFile> file =
          self(user).files_->getFile(fileId);
      if (file == nullptr) return 1;
      return file->closeFile(mode) ? 0 : 2;
    } catch (...) {
      return failedWithTheExceptionsText();
    }
  }
  static std::int32_t deleteFile(void* user, std::int32_t fileId) {
    try {
      return self(user).files_->deleteFile(fileId) ? 0 : 2;
    } catch (...) {
      return failedWithTheExceptionsText();
    }
  }
  static std::int32_t deleteFiles(void* user, const std::int32_t* fileIds,
                                  std::int64_t count) {
    try {
      const std::vector<int> ids(fileIds, fileIds + count);
      return self(user).files_->deleteFiles(ids) ? 0 : 2;
    } catch (...) {
      return failedWithTheExceptionsText();
    }
  }
  static void release(void* user) { delete &self(user); }

  const std::shared_ptr<iface::filemanageri::IFilemanager> files_;
};

}  // namespace detail

inline std::shared_ptr<IBitmapStorage> IBitmapStorage::GetStorage(
    std::shared_ptr<iface::filemanageri::IFilemanager> fileManager) {
  auto* bridge = new detail::FileManagerBridge(std::move(fileManager));
  const zeb_file_manager callbacks = bridge->callbacks();
  zeb_storage* storage = nullptr;
  // From here the C library owns the bridge: it calls release when done,
  // also when the storage cannot be made.
  detail::throwIfOutOfMemory(zeb_storage_create(&callbacks, &storage));
  try {
    return std::make_shared<detail::StorageOverC>(storage, false);
  } catch (...) {
    zeb_storage_release(storage);
    throw;
  }
}

inline std::shared_ptr<IBitmapStorage> OpenDirectoryStorage(
    const std::string& directory,
    std::vector<iface::filemanageri::ManagedFileEntry>* files) {
  zeb_storage* storage = nullptr;
  detail::throwIfOutOfMemory(
      zeb_storage_open_directory(directory.c_str(), &storage));
  if (storage == nullptr) return nullptr;
  std::shared_ptr<detail::StorageOverC> result;
  try {
    result = std::make_shared<detail::StorageOverC>(storage, true);
  } catch (...) {
    zeb_storage_release(storage);
    throw;
  }
  if (files != nullptr) *files = result->listFiles();
  return result;
}

}  // namespace portable
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // KEST_TARNIX_ZEB_ZEB_STORAGE_PORTABLE_H_
