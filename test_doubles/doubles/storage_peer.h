// Reaches into a storage's registry and lock, which the interface hides.
#ifndef TESTING_DOUBLES_STORAGE_PEER_H_
#define TESTING_DOUBLES_STORAGE_PEER_H_

#include <cstddef>
#include <future>
#include <vector>

#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {

class BitmapStorageWin32Peer {
 public:
  using ItemInfo = BitmapStorageWin32::ItemInfo;

  // The entry of `bitmapId`, or nullptr; read it only while no other thread
  // uses the storage.
  static const ItemInfo* entry(const BitmapStorageWin32& storage,
                               int bitmapId) {
    const auto found = storage.registry.find(bitmapId);
    return found == storage.registry.end() ? nullptr : &found->second;
  }

  static std::vector<int> ids(const BitmapStorageWin32& storage) {
    std::vector<int> ids;
    for (const auto& entry : storage.registry) ids.push_back(entry.first);
    return ids;
  }

  // Whether another thread could take the storage lock right now.
  static bool lockIsFree(BitmapStorageWin32& storage) {
    return std::async(std::launch::async,
                      [&storage] {
                        const bool taken = storage.mutex.try_lock();
                        if (taken) storage.mutex.unlock();
                        return taken;
                      })
        .get();
  }

  static long fileManagerUseCount(const BitmapStorageWin32& storage) {
    return storage.fileManager.use_count();
  }
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TESTING_DOUBLES_STORAGE_PEER_H_
