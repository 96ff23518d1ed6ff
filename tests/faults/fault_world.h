// A storage over a recording file manager whose file objects open real
// files, and what the fault tests check after a failure: the registry as a
// whole, and that no file handle was left behind.
#ifndef TESTS_FAULTS_FAULT_WORLD_H_
#define TESTS_FAULTS_FAULT_WORLD_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doubles/recording_file_manager.h"
#include "doubles/storage_peer.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "zeb_storage_win32.h"

namespace zeb_test {

using kest::iface::zebi::BitmapInfo;
using kest::tarnix::zeb::BitmapStorageWin32;
using kest::tarnix::zeb::BitmapStorageWin32Peer;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;
using Entry = BitmapStorageWin32::ItemInfo;
using Registry = std::map<int, Entry>;

// A gray bitmap `width` by 2 pixels at 300 by 150.
BitmapInfo describe(int bitmapId, int width = 4);
// The file name the storage gives that description.
std::string nameOf(int bitmapId, int width = 4);

// Every field of an entry, so that a mismatch shows all of them.
std::string entryText(const Entry& entry);
Registry snapshot(BitmapStorageWin32& storage);
// Compares the whole registry, entry by entry.
void expectRegistry(BitmapStorageWin32& storage, const Registry& expected);

// Opens the file for writing, admitting readers, as a stream does: this
// fails while any other handle is open on it.
void expectNoHandleOpen(const std::string& path);

class FaultWorld {
 public:
  FaultWorld();
  ~FaultWorld();
  FaultWorld(const FaultWorld&) = delete;
  FaultWorld& operator=(const FaultWorld&) = delete;

  // Registers `bitmapId` through newBitmap and has its file object open a
  // real file that holds `contents`. Returns the file id.
  int addBitmap(int bitmapId, const std::string& contents = std::string());
  std::string pathOf(int bitmapId) const { return paths_.at(bitmapId); }
  int fileIdOf(int bitmapId) {
    return BitmapStorageWin32Peer::entry(storage(), bitmapId)->fileId;
  }

  RecordingFileManager& fileManager() { return *fileManager_; }
  const std::shared_ptr<RecordingFileManager>& sharedFileManager() const {
    return fileManager_;
  }
  BitmapStorageWin32& storage() {
    return static_cast<BitmapStorageWin32&>(*storagePtr);
  }
  bool lockIsFree() { return BitmapStorageWin32Peer::lockIsFree(storage()); }
  // Whether the file manager's log holds a call that starts with `prefix`.
  bool called(const std::string& prefix) const;

  std::shared_ptr<IBitmapStorage> storagePtr;
  // What the operations under test hand back; closed on destruction.
  std::shared_ptr<IBitmapStream> stream;
  std::shared_ptr<IBitmapStorage> otherStorage;
  BitmapInfo info;
  std::string text;
  int number = 0;
  // While set, the throwing hooks of the host exception tests throw.
  bool failing = false;
  // The file manager's next file id before the operation under test.
  int nextFileIdBefore = 0;

 private:
  ScratchDirectory folder_{"zeb-faults"};
  std::shared_ptr<RecordingFileManager> fileManager_;
  std::map<int, std::string> paths_;
};

// What most fault cases start from: bitmap kBitmap holding kContents, and
// bitmap kOther beside it.
inline constexpr int kBitmap = 17;
inline constexpr int kOther = 5;
inline constexpr char kContents[] = "0123456789abcdef";
void addBoth(FaultWorld& world);
// addBoth, then kBitmap's path stored by openBitmapFile.
void addAndStorePath(FaultWorld& world);

// The entry of `bitmapId`, or nullptr.
const Entry* entryOf(FaultWorld& world, int bitmapId);

}  // namespace zeb_test

#endif  // TESTS_FAULTS_FAULT_WORLD_H_
