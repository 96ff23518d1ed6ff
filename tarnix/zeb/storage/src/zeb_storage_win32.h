// The bitmap storage: a registry from bitmap id to file, under one
// recursive lock, over the host's file manager. Built on every platform:
// "win32" names the file functions its streams call, not a platform.
#ifndef TARNIX_ZEB_STORAGE_SRC_ZEB_STORAGE_WIN32_H_
#define TARNIX_ZEB_STORAGE_SRC_ZEB_STORAGE_WIN32_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"

namespace kest {
namespace tarnix {
namespace zeb {

class BitmapStorageWin32Peer;

class BitmapStorageWin32 : public IBitmapStorage {
 public:
  // One registry entry. The bitmap id is the entry's key, not a field.
  struct ItemInfo {
    int fileId = 0;
    bool fileOpen = false;  // filePath holds the path the file manager gave
    std::string filePath;
    bool opened = false;  // a stream was opened, or the entry was recovered
    iface::zebi::BitmapType type = iface::zebi::kBitmapTypeRas;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int resolutionX = 0;
    int resolutionY = 0;
    bool sensitive = false;

    // The bitmap file name of this entry registered under `bitmapId`.
    std::string toName(int bitmapId) const;
    // Parses a bitmap file name into this entry and `bitmapId`. On refusal
    // returns false and writes nothing.
    bool fromName(const std::string& name, int& bitmapId);
    void fromBitmapInfo(const iface::zebi::BitmapInfo& info);
    void toBitmapInfo(iface::zebi::BitmapInfo& info) const;
  };

  explicit BitmapStorageWin32(
      std::shared_ptr<iface::filemanageri::IFilemanager> fileManager);
  ~BitmapStorageWin32() override;

  BitmapStorageWin32(const BitmapStorageWin32&) = delete;
  BitmapStorageWin32& operator=(const BitmapStorageWin32&) = delete;

  void removeBitmap(int bitmapId) override;
  void removeBitmaps(const std::vector<int>& bitmapIds) override;
  std::shared_ptr<IBitmapStream> openBitmap(int bitmapId, bool read,
                                            bool write) override;
  std::string openBitmapFile(int bitmapId, int mode) override;
  void closeBitmapFile(int bitmapId, int mode) override;
  int idFromName(const std::string& fileName) const override;
  iface::zebi::BitmapType getBitmapType(int bitmapId) override;
  void newBitmap(const iface::zebi::BitmapInfo& info) override;
  void bitmapRecovered(const std::string& fileName, int fileId) override;
  void getBitmapInfo(iface::zebi::BitmapInfo& info) override;

 private:
  friend class BitmapStorageWin32Peer;
  using Registry = std::map<int, ItemInfo>;

  // The entry of `bitmapId`, or registry.end() after reporting it missing.
  // Runs under the caller's lock.
  Registry::iterator findId(int bitmapId);

  // The entry of `bitmapId` after a call out of the storage, or nullptr:
  // the lock is recursive, so the file manager or the diagnostics library
  // may have removed the bitmap meanwhile. Reports nothing.
  ItemInfo* entryAfterCallOut(int bitmapId);

  // After the file manager opened the file of `bitmapId`: stores the path
  // it gave and marks the file open, unless the bitmap is gone meanwhile.
  void storePath(int bitmapId, const std::string& path);

  // Destroyed in the order the destructor documents: fileManager is released
  // first, explicitly; then mutex, then registry.
  std::shared_ptr<iface::filemanageri::IFilemanager> fileManager;
  Registry registry;
  std::recursive_mutex mutex;
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_SRC_ZEB_STORAGE_WIN32_H_
