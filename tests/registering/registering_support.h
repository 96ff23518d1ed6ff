// A storage over a recording file manager, and a readable view of its
// entries, for the tests of registering and removing bitmaps.
#ifndef TESTS_REGISTERING_REGISTERING_SUPPORT_H_
#define TESTS_REGISTERING_REGISTERING_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "doubles/recording_file_manager.h"
#include "doubles/storage_peer.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "recording_bitmap_info.h"
#include "recording_diagnostics.h"
#include "support/bitmap_info_builder.h"
#include "support/forget_recorded_calls.h"
#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {

using zeb_test::bitmapInfo;

// Every field of an entry on one line, or "none"; one comparison shows all
// differences.
inline std::string entryText(const BitmapStorageWin32& storage, int bitmapId) {
  const BitmapStorageWin32::ItemInfo* item =
      BitmapStorageWin32Peer::entry(storage, bitmapId);
  if (item == nullptr) return "none";
  return "file=" + std::to_string(item->fileId) +
         " fileOpen=" + std::to_string(item->fileOpen) + " path='" +
         item->filePath + "' opened=" + std::to_string(item->opened) +
         " type=" + std::to_string(item->type) + " " +
         std::to_string(item->pixelWidth) + "x" +
         std::to_string(item->pixelHeight) +
         " res=" + std::to_string(item->resolutionX) + "x" +
         std::to_string(item->resolutionY) +
         " sensitive=" + std::to_string(item->sensitive);
}

class RegisteringTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    zeb_test::clearRecordedCalls();
    zeb_test::clearRecordedBitmapInfoCalls();
  }

  // Starts afresh: what follows is all the test looks at.
  void forgetCalls() { zeb_test::forgetRecordedCalls(*fileManager); }

  std::string entry(int bitmapId) const {
    return entryText(*storage, bitmapId);
  }

  std::shared_ptr<zeb_test::RecordingFileManager> fileManager =
      std::make_shared<zeb_test::RecordingFileManager>();
  std::shared_ptr<BitmapStorageWin32> storage =
      std::make_shared<BitmapStorageWin32>(fileManager);
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TESTS_REGISTERING_REGISTERING_SUPPORT_H_
