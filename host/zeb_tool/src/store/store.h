// One run's view of a store directory: the directory-backed file manager,
// a storage over it, and the bitmaps recovered from the file names.
#ifndef HOST_ZEB_TOOL_SRC_STORE_STORE_H_
#define HOST_ZEB_TOOL_SRC_STORE_STORE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "names/name_catcher.h"
#include "names/name_check.h"
#include "platform/file_identity.h"
#include "platform/open_folder.h"
#include "store/store_lock.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_tool {

struct StoredBitmap {
  int fileId = 0;
  // Into the names the Store keeps: valid as long as the Store is.
  std::string_view fileName;
  NameFields fields;  // as the file name gives it
};

// An entry of the store that was not handed to the storage, and why.
struct StrayFile {
  int fileId = 0;
  std::string fileName;
  std::string reason;
  std::string kind = "file";  // or "folder", "link", "other"
  // The bitmap id of a bitmap file whose id an earlier file took: it is
  // that bitmap once the earlier file is gone.
  std::optional<int> takenId;
};

// Called, in the tests only, between taking the store's lock and the file
// manager's opening of the folder, where a test acts as another process.
void setStoreOpeningHookForTests(std::function<void()> hook);

// The user stated (--single-machine) that only this machine uses the store:
// a run changes it also on a file system whose locks do not reach other
// machines. ZEB_SINGLE_MACHINE=1 states the same; a value other than 0 or 1
// fails the run that opens a store.
void stateSingleMachine();

// Which of the store's bitmaps the storage is told of.
enum class Recovery {
  // All of them, as the store is opened.
  kEveryBitmap,
  // Each when require() first names it: a run that works on a few bitmaps
  // of a large store registers just those, and opening costs no more than
  // reading the folder and its names.
  kWhenRequired,
};

// Whether opening a store makes its directory when there is none.
enum class StoreCreation { kMustExist, kCreateWhenMissing };

class Store {
 public:
  // Opens the store directory, creating it when `creation` says so; throws
  // CommandFailed when it does not exist otherwise. Takes the store's lock
  // in `mode` (exclusive for a run that changes the store) and holds it
  // until the object goes. Then reads the names: every file whose name is a
  // bitmap file name is a bitmap, the first of each id; the others, but the
  // lock's file, are left alone and listed in strays(). The bitmaps go to
  // bitmapRecovered as `recovery` says.
  // A run that changes the store (exclusive) is refused, before anything is
  // made, on a file system whose locks do not reach other machines unless
  // stateSingleMachine() or the environment says only this machine uses
  // it; a reader is told then on standard error that another machine's
  // changes may show late.
  Store(const std::string& directory, StoreCreation creation,
        StoreLock::Mode mode, Recovery recovery);
  ~Store();

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& directory() const { return directory_; }
  // A path that reaches the folder this run locked and listed, whatever
  // another process has done to its path since (see DirectoryFileManager).
  std::string heldDirectory() const { return fileManager_->heldDirectory(); }
  kest::tarnix::zeb::IBitmapStorage& storage() { return *storage_; }
  zeb_host::DirectoryFileManager& fileManager() { return *fileManager_; }
  // Why the latest call of this thread on the file manager failed, in one
  // line; empty when it did not fail.
  std::string lastFileManagerError() const;
  // The latest file the storage had the file manager create, by the name
  // the storage gave it.
  const CreatedFile& lastCreatedFile() const { return catcher_->lastCreated(); }
  // The full path of a bitmap's file.
  std::string pathOf(const StoredBitmap& bitmap) const;
  // The size of a bitmap's file in bytes, following a link as
  // std::filesystem::file_size does; on failure -1 and `error` says why.
  std::int64_t fileSize(const StoredBitmap& bitmap,
                        std::error_code& error) const;
  // The store's own entry of that name, a link not followed, in the folder
  // the run locked and listed (see OpenFolder).
  bool identifyFile(const StoredBitmap& bitmap, FileIdentity& identity,
                    std::error_code& error) const;
  // Empties a bitmap's file there, never through a link.
  bool emptyFile(const StoredBitmap& bitmap, FileIdentity& emptied,
                 std::error_code& error) const;

  // Sorted by bitmap id.
  const std::vector<StoredBitmap>& bitmaps() const { return bitmaps_; }
  // In the order the file manager listed them.
  const std::vector<StrayFile>& strays() const { return strays_; }

  const StoredBitmap* find(int bitmapId) const;
  // The bitmap of `bitmapId`, which the storage then knows; throws
  // CommandFailed when it is not in the store.
  const StoredBitmap& require(int bitmapId);

  // Ends this storage (and the file manager, unless someone else holds
  // it) as a host that stops does; the object is unusable afterwards.
  void release();

 private:
  // Fills bitmaps() and strays() from the file manager's listing.
  void readNames();
  // Throws CommandFailed unless the lock taken by path is the lock file of
  // the folder the file manager holds.
  void requireLockInHeldFolder() const;
  // Throws CommandFailed when the change is refused (see the constructor).
  static void requireChangeable(const zeb_host::FileSystemVerdict& verdict,
                                const std::string& directory);

  std::string directory_;
  // Declared before the file manager and the storage so that it goes
  // after them.
  std::unique_ptr<StoreLock> lock_;
  std::shared_ptr<zeb_host::DirectoryFileManager> fileManager_;
  // In front of fileManager_: what the storage sees.
  std::shared_ptr<NameCatcher> catcher_;
  std::shared_ptr<kest::tarnix::zeb::IBitmapStorage> storage_;
  // The names of the bitmaps, back to back, each followed by a zero byte
  // so that it can go to a C function as it is; one block for a store of
  // many.
  std::unique_ptr<char[]> names_;
  // The store folder, to look at its files by name.
  std::unique_ptr<OpenFolder> folder_;
  std::vector<StoredBitmap> bitmaps_;
  // Whether the storage still has to be told of bitmaps_[i]; empty when it
  // knows them all.
  std::vector<bool> unrecovered_;
  std::vector<StrayFile> strays_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_STORE_H_
