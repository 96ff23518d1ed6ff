// Built on every platform: "win32" names the file functions it calls (the
// Win32 ones, from kernel32 or the POSIX layer on Linux), not a platform.
#include "zeb_storage_win32.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <utility>

#include "bitmap_name/bitmap_name.h"
#include "report/fatal_report.h"
#include "zeb_stream_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {

using iface::filemanageri::IFilemanager;
using iface::filemanageri::IManagedFile;
using iface::zebi::BitmapInfo;
using iface::zebi::BitmapType;

namespace {

constexpr char kSourceFile[] = "tarnix/zeb/storage/src/zeb_storage_win32";

constexpr ReportSite kOpenBitmapCannotOpen{
    kSourceFile, 104, "kest::tarnix::zeb::BitmapStorageWin32::openBitmap"};
constexpr ReportSite kOpenBitmapFileCannotOpen{
    kSourceFile, 130, "kest::tarnix::zeb::BitmapStorageWin32::openBitmapFile"};
constexpr ReportSite kNewBitmapExists{
    kSourceFile, 168, "kest::tarnix::zeb::BitmapStorageWin32::newBitmap"};
constexpr ReportSite kRecoveredExists{
    kSourceFile, 184, "kest::tarnix::zeb::BitmapStorageWin32::bitmapRecovered"};
constexpr ReportSite kRecoveredNotAName{
    kSourceFile, 190, "kest::tarnix::zeb::BitmapStorageWin32::bitmapRecovered"};
constexpr ReportSite kToNameTypeCode{
    kSourceFile, 228,
    "kest::tarnix::zeb::BitmapStorageWin32::ItemInfo::toName"};
constexpr ReportSite kToNameExtension{
    kSourceFile, 242,
    "kest::tarnix::zeb::BitmapStorageWin32::ItemInfo::toName"};
constexpr ReportSite kFindIdNotFound{
    kSourceFile, 366, "kest::tarnix::zeb::BitmapStorageWin32::findId"};

constexpr char kCannotOpenFile[] =
    "Cannot open file with fileid:%d , bitmapid:%d ";
constexpr char kBitmapExists[] = "Bitmap already exists [id=%d]";
constexpr char kUnsupportedType[] = "Unsupported bitmap type [type=%d]";

// The file manager's mode for an open.
int openMode(bool write) {
  return write ? iface::filemanageri::kFileModeWrite
               : iface::filemanageri::kFileModeRead;
}

}  // namespace

// ---------------------------------------------------------------------------
// ItemInfo

std::string BitmapStorageWin32::ItemInfo::toName(int bitmapId) const {
  // The entry is read whole before the first report: the diagnostics
  // library may call back into the storage and remove it.
  const BitmapType entryType = type;
  BitmapNameFields fields;
  fields.pixelWidth = pixelWidth;
  fields.pixelHeight = pixelHeight;
  fields.bitmapId = bitmapId;
  fields.resolutionX = resolutionX;
  fields.resolutionY = resolutionY;
  fields.flags = sensitive ? kBitmapNameSensitiveFlag : 0;
  // The type is looked up twice on purpose: each lookup reports on its own,
  // so an unsupported type yields two reports and still a name.
  const BitmapNameType* byCode = bitmapNameTypeOf(entryType);
  if (byCode == nullptr) {
    reportFatal(kToNameTypeCode, kUnsupportedType, entryType);
  }
  const BitmapNameType* byExtension = bitmapNameTypeOf(entryType);
  if (byExtension == nullptr) {
    reportFatal(kToNameExtension, kUnsupportedType, entryType);
  }
  fields.typeCode = byCode != nullptr ? byCode->typeCode : 0;
  const char* extension =
      byExtension != nullptr ? byExtension->extension : kBitmapNameNoExtension;
  return formatBitmapName(fields, extension);
}

bool BitmapStorageWin32::ItemInfo::fromName(const std::string& name,
                                            int& bitmapId) {
  BitmapNameFields fields;
  const BitmapNameType* nameType = parseBitmapName(name.c_str(), fields);
  if (nameType == nullptr) {
    return false;
  }
  bitmapId = fields.bitmapId;
  pixelWidth = fields.pixelWidth;
  pixelHeight = fields.pixelHeight;
  resolutionX = fields.resolutionX;
  resolutionY = fields.resolutionY;
  sensitive = fields.flags == kBitmapNameSensitiveFlag;
  opened = true;
  type = nameType->type;
  return true;
}

void BitmapStorageWin32::ItemInfo::fromBitmapInfo(const BitmapInfo& info) {
  type = info.getType();
  pixelWidth = info.getPixelWidth();
  pixelHeight = info.getPixelHeight();
  resolutionX = info.getResolutionX();
  resolutionY = info.getResolutionY();
  sensitive = info.getSensitive();
}

void BitmapStorageWin32::ItemInfo::toBitmapInfo(BitmapInfo& info) const {
  info.setType(type);
  info.setPixelWidth(pixelWidth);
  info.setPixelHeight(pixelHeight);
  info.setResolutionX(resolutionX);
  info.setResolutionY(resolutionY);
  info.setExternalId(0);
  info.setSensitive(sensitive);
  info.setSize(0);
  info.setSizeCompressed(0);
}

// ---------------------------------------------------------------------------
// Factory, construction, lookup

std::shared_ptr<IBitmapStorage> IBitmapStorage::GetStorage(
    std::shared_ptr<IFilemanager> fileManager) {
  // The shared pointer deletes the storage again if its own block cannot be
  // allocated, so a failure here leaves nothing behind.
  return std::shared_ptr<IBitmapStorage>(
      new BitmapStorageWin32(std::move(fileManager)));
}

BitmapStorageWin32::BitmapStorageWin32(
    std::shared_ptr<IFilemanager> sharedFileManager)
    : fileManager(std::move(sharedFileManager)) {}

BitmapStorageWin32::~BitmapStorageWin32() {
  // The host's file manager goes first; then the members, mutex before
  // registry. No file is closed or deleted.
  fileManager.reset();
}

BitmapStorageWin32::Registry::iterator BitmapStorageWin32::findId(
    int bitmapId) {
  const Registry::iterator entry = registry.find(bitmapId);
  if (entry == registry.end()) {
    reportFatal(kFindIdNotFound, "Bitmap not found [bitmap=%d]", bitmapId);
  }
  return entry;
}

BitmapStorageWin32::ItemInfo* BitmapStorageWin32::entryAfterCallOut(
    int bitmapId) {
  const Registry::iterator entry = registry.find(bitmapId);
  return entry == registry.end() ? nullptr : &entry->second;
}

void BitmapStorageWin32::storePath(int bitmapId, const std::string& path) {
  ItemInfo* const item = entryAfterCallOut(bitmapId);
  if (item != nullptr) {
    // The path first: if copying it fails, the entry is not marked open
    // without it.
    item->filePath = path;
    item->fileOpen = true;
  }
}

// ---------------------------------------------------------------------------
// Registering, describing, removing

void BitmapStorageWin32::newBitmap(const BitmapInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const int bitmapId = info.getBitmapId();
  if (registry.find(bitmapId) != registry.end()) {
    reportFatal(kNewBitmapExists, kBitmapExists, bitmapId);
  }
  registry[bitmapId].fromBitmapInfo(info);
  std::string fileName = registry[bitmapId].toName(bitmapId);
  int fileId = 0;
  // The file object is released at once; the storage keeps only the id.
  fileManager->createFile(0, fileName, fileId);
  // Freed as soon as the file exists: the entry keeps only the file id, and
  // a lookup below that must insert the entry anew (createFile may have
  // removed it) can have the name's memory.
  fileName = std::string();
  // Looked up afresh: createFile may have called back into this storage.
  registry[bitmapId].fileId = fileId;
  registry[bitmapId].fileOpen = false;
}

void BitmapStorageWin32::bitmapRecovered(const std::string& fileName,
                                         int fileId) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  ItemInfo recovered;
  int bitmapId = 0;
  if (!recovered.fromName(fileName, bitmapId)) {
    // Without a name there is no id to register under; the host learns that
    // this file could not be recovered.
    reportFatal(kRecoveredNotAName, "Not a bitmap file name [name=%s]",
                fileName);
    return;
  }
  recovered.fileId = fileId;
  recovered.fileOpen = false;
  // A host recovering a large store tends to go in id order; an id past the
  // last one is then appended without a walk down the tree.
  if (registry.empty() || std::prev(registry.end())->first < bitmapId) {
    registry.emplace_hint(registry.end(), bitmapId, std::move(recovered));
    return;
  }
  if (registry.find(bitmapId) != registry.end()) {
    reportFatal(kRecoveredExists, kBitmapExists, bitmapId);
  }
  // By key: the report may have called back into this storage.
  registry.insert_or_assign(bitmapId, std::move(recovered));
}

BitmapType BitmapStorageWin32::getBitmapType(int bitmapId) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const Registry::iterator entry = findId(bitmapId);
  if (entry == registry.end()) {
    return iface::zebi::kBitmapTypeRas;
  }
  return entry->second.type;
}

void BitmapStorageWin32::getBitmapInfo(BitmapInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const int bitmapId = info.getBitmapId();
  const Registry::iterator entry = findId(bitmapId);
  if (entry == registry.end()) {
    return;
  }
  entry->second.toBitmapInfo(info);
}

void BitmapStorageWin32::removeBitmap(int bitmapId) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const Registry::iterator entry = findId(bitmapId);
  if (entry == registry.end()) {
    return;
  }
  fileManager->deleteFile(entry->second.fileId);
  // Erased by key: deleteFile may have called back into this storage and
  // changed the registry, which would leave `entry` dangling.
  registry.erase(bitmapId);
}

void BitmapStorageWin32::removeBitmaps(const std::vector<int>& bitmapIds) {
  std::vector<int> fileIds;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (const int bitmapId : bitmapIds) {
      const Registry::iterator entry = findId(bitmapId);
      if (entry == registry.end()) {
        continue;
      }
      fileIds.push_back(entry->second.fileId);
      registry.erase(entry);
    }
  }
  // Without the lock: deleting a large batch must not hold up the storage.
  fileManager->deleteFiles(fileIds);
}

// ---------------------------------------------------------------------------
// Opening

std::shared_ptr<IBitmapStream> BitmapStorageWin32::openBitmap(int bitmapId,
                                                              bool read,
                                                              bool write) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const Registry::iterator entry = findId(bitmapId);
  if (entry == registry.end()) {
    // Never an empty pointer: a host that uses the result at once gets
    // reports from the stream instead of a crash.
    return std::shared_ptr<IBitmapStream>(new BitmapStreamWin32());
  }
  // The file manager and the diagnostics library may call back into this
  // storage and remove the bitmap; after each call the entry is looked up
  // afresh and left alone when it is gone.
  ItemInfo* item = &entry->second;
  // Its own reference-count block, so the stream may outlive the storage.
  // Made before the stream opens its file: once a handle is open nothing
  // may fail, or the handle would be lost with the stream.
  std::shared_ptr<BitmapStreamWin32> stream;
  std::string path;
  if (item->fileOpen) {
    path = item->filePath;
    stream.reset(new BitmapStreamWin32());
  } else {
    const int fileId = item->fileId;
    std::shared_ptr<IManagedFile> file = fileManager->getFile(fileId);
    const bool fileOpened =
        file != nullptr && file->openFile(openMode(write), path);
    if (!fileOpened) {
      reportFatal(kOpenBitmapCannotOpen, kCannotOpenFile, fileId, bitmapId);
    }
    storePath(bitmapId, path);
    // A file manager that hands out no file object leaves nothing to own.
    stream.reset(file != nullptr ? new BitmapStreamWin32(std::move(file))
                                 : new BitmapStreamWin32());
  }
  stream->open(path, read, write);
  item = entryAfterCallOut(bitmapId);
  if (item != nullptr) {
    item->opened = true;
  }
  return stream;
}

std::string BitmapStorageWin32::openBitmapFile(int bitmapId, int mode) {
  std::string path;
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const Registry::iterator entry = findId(bitmapId);
  if (entry == registry.end()) {
    return path;
  }
  const int fileId = entry->second.fileId;
  const std::shared_ptr<IManagedFile> file = fileManager->getFile(fileId);
  if (file == nullptr || !file->openFile(mode, path)) {
    reportFatal(kOpenBitmapFileCannotOpen, kCannotOpenFile, fileId, bitmapId);
  }
  storePath(bitmapId, path);
  return path;
}

void BitmapStorageWin32::closeBitmapFile(int bitmapId, int mode) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const Registry::iterator entry = findId(bitmapId);
  if (entry == registry.end()) {
    return;
  }
  const std::shared_ptr<IManagedFile> file =
      fileManager->getFile(entry->second.fileId);
  if (file != nullptr) {
    file->closeFile(mode);
  }
  ItemInfo* const item = entryAfterCallOut(bitmapId);
  if (item != nullptr) {
    item->fileOpen = false;
    item->filePath.clear();
  }
}

// ---------------------------------------------------------------------------
// Names

int BitmapStorageWin32::idFromName(const std::string& fileName) const {
  ItemInfo parsed;
  int bitmapId = kNoBitmapId;
  parsed.fromName(fileName, bitmapId);
  return bitmapId;
}

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
