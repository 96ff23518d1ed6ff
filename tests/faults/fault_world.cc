/*
 * Sets up the small world each fault run works in and the checks made on it: a storage over a
 * recording file manager, with bitmaps backed by files written to disk. Bitmaps are added first,
 * then a snapshot is taken, and after the operation the registry is compared with it as text.
 * Files are probed for leftover handles by opening them again.
 */
#include "faults/fault_world.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/bitmap_info_builder.h"
#include "win32/win32_file.h"

namespace zeb_test {

BitmapInfo describe(int bitmapId, int width) {
  return bitmapInfo(bitmapId, kest::iface::zebi::kBitmapTypeGray, width, 2, 300,
                    150, false);
}

// The fixed values must match those in describe(), because tests expect createFile to receive this
// name for a bitmap described there.
std::string nameOf(int bitmapId, int width) {
  Entry entry;
  entry.type = kest::iface::zebi::kBitmapTypeGray;
  entry.pixelWidth = width;
  entry.pixelHeight = 2;
  entry.resolutionX = 300;
  entry.resolutionY = 150;
  return entry.toName(bitmapId);
}

// Registry checks compare only this text, so a field left out here would go unchecked.
std::string entryText(const Entry& entry) {
  std::ostringstream text;
  text << "fileId=" << entry.fileId << " fileOpen=" << entry.fileOpen
       << " filePath='" << entry.filePath << "' opened=" << entry.opened
       << " type=" << static_cast<int>(entry.type)
       << " size=" << entry.pixelWidth << "x" << entry.pixelHeight
       << " resolution=" << entry.resolutionX << "/" << entry.resolutionY
       << " sensitive=" << entry.sensitive;
  return text.str();
}

Registry snapshot(BitmapStorageWin32& storage) {
  Registry registry;
  for (const int id : BitmapStorageWin32Peer::ids(storage)) {
    registry[id] = *BitmapStorageWin32Peer::entry(storage, id);
  }
  return registry;
}

void expectRegistry(BitmapStorageWin32& storage, const Registry& expected) {
  const Registry actual = snapshot(storage);
  auto text = [](const Registry& registry) {
    std::string all;
    for (const auto& entry : registry) {
      all +=
          "\n  " + std::to_string(entry.first) + ": " + entryText(entry.second);
    }
    return all;
  };
  EXPECT_EQ(text(actual), text(expected));
}

void expectNoHandleOpen(const std::string& path) {
  // Win32 sharing rules make this open fail while another handle has write access or does not
  // share writing. A missing file fails too, since OPEN_EXISTING creates nothing.
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE)
      << "a handle on " << path << " was left open; error " << GetLastError();
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

FaultWorld::FaultWorld()
    : fileManager_(std::make_shared<RecordingFileManager>()) {
  storagePtr = IBitmapStorage::GetStorage(fileManager_);
}

FaultWorld::~FaultWorld() {
  // An exception leaving a destructor ends the program, so one from close() must stop here.
  if (stream) {
    try {
      stream->close();
    } catch (...) {
      // A close whose file object throws still released the handle.
    }
  }
  stream.reset();
  otherStorage.reset();
  storagePtr.reset();
}

int FaultWorld::addBitmap(int bitmapId, const std::string& contents) {
  const std::string path = folder_.pathOf("bitmap" + std::to_string(bitmapId));
  writeWholeFile(path, contents);
  storagePtr->newBitmap(describe(bitmapId));
  const int fileId = fileIdOf(bitmapId);
  // The file id is known only after newBitmap, so the path is attached last.
  fileManager_->file(fileId)->openPath = path;
  paths_[bitmapId] = path;
  return fileId;
}

// A prefix such as "openFile#" matches whatever file id follows.
bool FaultWorld::called(const std::string& prefix) const {
  for (const std::string& call : fileManager_->calls()) {
    if (call.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

void addBoth(FaultWorld& world) {
  world.addBitmap(kOther, "other");
  world.addBitmap(kBitmap, kContents);
}

// Leaves the entry marked open with its path, so a later openBitmap can bypass the file manager.
void addAndStorePath(FaultWorld& world) {
  addBoth(world);
  world.storagePtr->openBitmapFile(kBitmap, 2);
}

const Entry* entryOf(FaultWorld& world, int bitmapId) {
  return BitmapStorageWin32Peer::entry(world.storage(), bitmapId);
}

}  // namespace zeb_test
