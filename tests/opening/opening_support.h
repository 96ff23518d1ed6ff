// A storage over a recording file manager whose file objects answer with the
// paths of real files, so that the streams openBitmap makes really open them.
#ifndef TESTS_OPENING_OPENING_SUPPORT_H_
#define TESTS_OPENING_OPENING_SUPPORT_H_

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
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {

using zeb_test::readWholeFile;

constexpr int kBitmapId = 17;
constexpr int kFileId = 7;
constexpr char kBitmapName[] = "zeb_5_640_480_17_600_300_4.gray";

// A storage with bitmap 17 registered as file 7, whose file object answers
// openFile with the path of a real file holding "pixels".
class OpeningTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    fileManager->nextFileId = kFileId;
    storage->newBitmap(zeb_test::bitmapInfo(
        kBitmapId, iface::zebi::kBitmapTypeGray, 640, 480, 600, 300, true));
    file()->openPath = pathA;
    forgetCalls();
  }

  void TearDown() override { zeb_test::setFatalHook({}); }

  // Starts afresh: what follows is all the test looks at.
  void forgetCalls() { zeb_test::forgetRecordedCalls(*fileManager); }

  std::shared_ptr<zeb_test::RecordingFile> file() {
    return fileManager->file(kFileId);
  }

  // The fields these operations move, with the two real paths shown as A
  // and B: "fileOpen=1 path=A opened=1".
  std::string access() const {
    const BitmapStorageWin32::ItemInfo* item =
        BitmapStorageWin32Peer::entry(*storage, kBitmapId);
    if (item == nullptr) return "none";
    std::string path = item->filePath;
    if (path == pathA) path = "A";
    if (path == pathB) path = "B";
    return "fileOpen=" + std::to_string(item->fileOpen) + " path=" + path +
           " opened=" + std::to_string(item->opened);
  }

  zeb_test::ScratchDirectory dir{"zeb-opening"};
  const std::string pathA = dir.makeFile("a.gray", "pixels");
  const std::string pathB = dir.makeFile("b.gray", "other pixels");
  std::shared_ptr<zeb_test::RecordingFileManager> fileManager =
      std::make_shared<zeb_test::RecordingFileManager>();
  std::shared_ptr<BitmapStorageWin32> storage =
      std::make_shared<BitmapStorageWin32>(fileManager);
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TESTS_OPENING_OPENING_SUPPORT_H_
