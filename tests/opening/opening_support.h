// A storage over a recording file manager whose file objects answer with the
// paths of real files, so that the streams openBitmap makes really open them.
#ifndef TESTS_OPENING_OPENING_SUPPORT_H_
#define TESTS_OPENING_OPENING_SUPPORT_H_

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "doubles/recording_file_manager.h"
#include "doubles/storage_peer.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "recording_bitmap_info.h"
#include "recording_diagnostics.h"
#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {

// A folder of its own for one test, removed with everything in it.
class OpeningTempDir {
 public:
  OpeningTempDir() {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // Each test runs in a process of its own, so the test's name keeps
    // parallel runs apart.
    const ::testing::TestInfo* test =
        ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string stem =
        "zeb-opening-" +
        std::to_string(std::hash<std::string>()(
            std::string(test->test_suite_name()) + "." + test->name())) +
        "-";
    for (;;) {
      const std::filesystem::path candidate =
          base / (stem + std::to_string(counter.fetch_add(1)));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
  }
  ~OpeningTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OpeningTempDir(const OpeningTempDir&) = delete;
  OpeningTempDir& operator=(const OpeningTempDir&) = delete;

  // Writes `contents` into `name` in the folder and returns its path.
  std::string file(const std::string& name, const std::string& contents) const {
    const std::string path = (path_ / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return path;
  }

 private:
  std::filesystem::path path_;
};

inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

constexpr int kBitmapId = 17;
constexpr int kFileId = 7;
constexpr char kBitmapName[] = "zeb_5_640_480_17_600_300_4.gray";

// A storage with bitmap 17 registered as file 7, whose file object answers
// openFile with the path of a real file holding "pixels".
class OpeningTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    fileManager->nextFileId = kFileId;
    iface::zebi::BitmapInfo info;
    info.setBitmapId(kBitmapId);
    info.setType(iface::zebi::kBitmapTypeGray);
    info.setPixelWidth(640);
    info.setPixelHeight(480);
    info.setResolutionX(600);
    info.setResolutionY(300);
    info.setSensitive(true);
    storage->newBitmap(info);
    file()->openPath = pathA;
    forgetCalls();
  }

  void TearDown() override { zeb_test::setFatalHook({}); }

  // Starts afresh: what follows is all the test looks at.
  void forgetCalls() {
    fileManager->clearCalls();
    zeb_test::clearRecordedCalls();
    zeb_test::clearRecordedBitmapInfoCalls();
  }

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

  OpeningTempDir dir;
  const std::string pathA = dir.file("a.gray", "pixels");
  const std::string pathB = dir.file("b.gray", "other pixels");
  std::shared_ptr<zeb_test::RecordingFileManager> fileManager =
      std::make_shared<zeb_test::RecordingFileManager>();
  std::shared_ptr<BitmapStorageWin32> storage =
      std::make_shared<BitmapStorageWin32>(fileManager);
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TESTS_OPENING_OPENING_SUPPORT_H_
