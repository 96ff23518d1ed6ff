// One run's view of a store directory: the directory-backed file manager,
// a storage over it, and the bitmaps recovered from the file names.
#ifndef HOST_ZEB_TOOL_SRC_STORE_H_
#define HOST_ZEB_TOOL_SRC_STORE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "name_check.h"

namespace zeb_tool {

struct StoredBitmap {
  int fileId = 0;
  std::string fileName;
  NameFields fields;  // as the file name gives it
};

// An entry of the store that was not handed to the storage, and why.
struct StrayFile {
  int fileId = 0;
  std::string fileName;
  std::string reason;
  std::string kind = "file";  // or "folder", "link", "other"
};

class Store {
 public:
  // Opens the store directory, creating it when `create` is set; throws
  // CommandFailed when it does not exist otherwise. Then recovers: every
  // file whose name is a bitmap file name goes to bitmapRecovered, the
  // first of each id; the others are left alone and listed in strays().
  Store(const std::string& directory, bool create);
  ~Store();

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& directory() const { return directory_; }
  kest::tarnix::zeb::IBitmapStorage& storage() { return *storage_; }
  kest::iface::filemanageri::IFilemanager& fileManager() { return *fileManager_; }

  // Sorted by bitmap id.
  const std::vector<StoredBitmap>& bitmaps() const { return bitmaps_; }
  // In the order the file manager listed them.
  const std::vector<StrayFile>& strays() const { return strays_; }

  const StoredBitmap* find(int bitmapId) const;
  // Throws CommandFailed when `bitmapId` is not in the store.
  const StoredBitmap& require(int bitmapId) const;

  // Ends this storage (and the file manager, unless someone else holds
  // it) as a host that stops does; the object is unusable afterwards.
  void release();

 private:
  std::string directory_;
  std::shared_ptr<kest::iface::filemanageri::IFilemanager> fileManager_;
  std::shared_ptr<kest::tarnix::zeb::IBitmapStorage> storage_;
  std::vector<StoredBitmap> bitmaps_;
  std::vector<StrayFile> strays_;
};

// The store's directory-backed file manager (a factory, so that the tool
// depends on the file manager's header in one place). Throws CommandFailed
// when the directory cannot be opened.
std::shared_ptr<kest::iface::filemanageri::IFilemanager> makeDirectoryFileManager(
    const std::string& directory);

// Why the latest call of this thread on `fileManager` failed, in one line;
// empty when it did not fail or the file manager cannot tell.
std::string lastFileManagerError(kest::iface::filemanageri::IFilemanager& fileManager);

// Pixel data through the library's streams. Each opens one stream, closes
// it on every way out, and throws LibraryReported when the library reported
// a failure on the way.
void writeBitmapData(kest::tarnix::zeb::IBitmapStorage& storage, int bitmapId,
                     const std::vector<unsigned char>& data);
std::vector<unsigned char> readBitmapData(kest::tarnix::zeb::IBitmapStorage& storage,
                                          int bitmapId);
// The size of the bitmap's file, from a stream that opens no handle.
std::uint32_t bitmapFileSize(kest::tarnix::zeb::IBitmapStorage& storage, int bitmapId);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_H_
