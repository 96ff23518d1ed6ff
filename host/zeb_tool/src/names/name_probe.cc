/*
 * Each question gets a new storage over a NameCatcher with no inner manager, so no bitmap or name
 * carries over from one call to the next.
 */
#include "names/name_probe.h"

#include <memory>
#include <string>
#include <vector>

#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "names/name_catcher.h"

namespace zeb_tool {

using kest::tarnix::zeb::IBitmapStorage;

std::string libraryNameOf(const NameFields& fields) {
  auto fileManager = std::make_shared<NameCatcher>(nullptr);
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(fileManager);
  const kest::iface::zebi::BitmapInfo info = toBitmapInfo(fields);
  storage->newBitmap(info);
  // The name was caught during newBitmap, when the storage asked for a file; the catcher is kept
  // in a variable for this reading.
  return fileManager->lastCreated().name;
}

NameFields libraryReadingOf(const std::string& name) {
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(std::make_shared<NameCatcher>(nullptr));
  const int bitmapId = storage->idFromName(name);
  // The bitmap has to be recovered before getBitmapInfo can describe it, and `info` must carry its
  // id to say which one is meant.
  storage->bitmapRecovered(name, 1);
  kest::iface::zebi::BitmapInfo info;
  info.setBitmapId(bitmapId);
  storage->getBitmapInfo(info);
  return fromBitmapInfo(bitmapId, info);
}

int libraryIdFromName(const std::string& name) {
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(std::make_shared<NameCatcher>(nullptr));
  return storage->idFromName(name);
}

}  // namespace zeb_tool
