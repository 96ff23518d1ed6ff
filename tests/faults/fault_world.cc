#include "faults/fault_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "win32/win32_file.h"

namespace zeb_test {

namespace fs = std::filesystem;

BitmapInfo describe(int bitmapId, int width) {
  BitmapInfo info;
  info.setBitmapId(bitmapId);
  info.setType(kest::iface::zebi::kBitmapTypeGray);
  info.setPixelWidth(width);
  info.setPixelHeight(2);
  info.setResolutionX(300);
  info.setResolutionY(150);
  return info;
}

std::string nameOf(int bitmapId, int width) {
  Entry entry;
  entry.type = kest::iface::zebi::kBitmapTypeGray;
  entry.pixelWidth = width;
  entry.pixelHeight = 2;
  entry.resolutionX = 300;
  entry.resolutionY = 150;
  return entry.toName(bitmapId);
}

std::string entryText(const Entry& entry) {
  std::ostringstream text;
  text << "fileId=" << entry.fileId << " fileOpen=" << entry.fileOpen
       << " filePath='" << entry.filePath << "' opened=" << entry.opened
       << " type=" << static_cast<int>(entry.type) << " size="
       << entry.pixelWidth << "x" << entry.pixelHeight << " resolution="
       << entry.resolutionX << "/" << entry.resolutionY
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
      all += "\n  " + std::to_string(entry.first) + ": " + entryText(entry.second);
    }
    return all;
  };
  EXPECT_EQ(text(actual), text(expected));
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  ASSERT_TRUE(out.good()) << path;
}

void expectNoHandleOpen(const std::string& path) {
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE)
      << "a handle on " << path << " was left open; error "
      << GetLastError();
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  const fs::path base = fs::temp_directory_path();
  const auto stamp = static_cast<unsigned long long>(
      fs::file_time_type::clock::now().time_since_epoch().count());
  for (;;) {
    const fs::path candidate =
        base / ("zeb-faults-" + std::to_string(stamp) + "-" +
                std::to_string(counter.fetch_add(1)));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
    if (error) throw fs::filesystem_error("temporary folder", candidate, error);
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempFolder::child(const std::string& name) const {
  return (fs::path(path_) / name).string();
}

FaultWorld::FaultWorld()
    : fileManager_(std::make_shared<RecordingFileManager>()) {
  storagePtr = IBitmapStorage::GetStorage(fileManager_);
}

FaultWorld::~FaultWorld() {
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
  const std::string path = folder_.child("bitmap" + std::to_string(bitmapId));
  writeWholeFile(path, contents);
  storagePtr->newBitmap(describe(bitmapId));
  const int fileId = fileIdOf(bitmapId);
  fileManager_->file(fileId)->openPath = path;
  paths_[bitmapId] = path;
  return fileId;
}

bool FaultWorld::called(const std::string& prefix) const {
  for (const std::string& call : fileManager_->calls()) {
    if (call.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace zeb_test
