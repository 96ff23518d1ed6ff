// Diagnostics libraries that call back into the storage from inside a
// report, on the same thread (the lock is recursive), and remove the bitmap
// the operation is working on. No operation may go on using the entry it had
// before the report: under AddressSanitizer a use of the erased entry fails
// the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "registering/registering_support.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using Calls = std::vector<std::string>;
using Lines = std::vector<int>;

constexpr int kBitmapId = 17;
// A BitmapType outside the type table.
constexpr iface::zebi::BitmapType kUnsupportedType =
    static_cast<iface::zebi::BitmapType>(8);

iface::zebi::BitmapInfo gray17() {
  return bitmapInfo(kBitmapId, iface::zebi::kBitmapTypeGray, 640, 480, 600, 300,
                    true);
}

struct ReentryCase {
  const char* name;
  // Puts the storage and file manager in place; the calls it makes are
  // not part of the expected ones.
  std::function<void(BitmapStorageWin32&, zeb_test::RecordingFileManager&)>
      prepare;
  std::function<void(BitmapStorageWin32&)> act;
  Lines lines;        // of the reports, in order
  Calls calls;        // on the file manager, from the operation and the hook
  std::string entry;  // of the bitmap afterwards
};

std::ostream& operator<<(std::ostream& out, const ReentryCase& c) {
  return out << c.name;
}

void registerGray17(BitmapStorageWin32& storage,
                    zeb_test::RecordingFileManager&) {
  storage.newBitmap(gray17());
}

// The file manager gives file 1 but cannot open it.
void registerUnopenable(BitmapStorageWin32& storage,
                        zeb_test::RecordingFileManager& fileManager) {
  storage.newBitmap(gray17());
  fileManager.file(1)->openResult = false;
}

const ReentryCase kReentryCases[] = {
    {"NewBitmapOverARegisteredId",
     registerGray17,
     [](BitmapStorageWin32& storage) {
       storage.newBitmap(bitmapInfo(kBitmapId, iface::zebi::kBitmapTypeRgb, 10,
                                    20, 30, 40, false));
     },
     {168},
     {"deleteFile(1)", "createFile(0,zeb_6_10_20_17_30_40_0.rgb)"},
     "file=2 fileOpen=0 path='' opened=0 type=4 10x20 res=30x40 sensitive=0"},
    // The name is still built from the description given; the entry that
    // the lookups after createFile insert anew holds the new file.
    {"NewBitmapOfAnUnsupportedType",
     nullptr,
     [](BitmapStorageWin32& storage) {
       storage.newBitmap(
           bitmapInfo(kBitmapId, kUnsupportedType, 640, 480, 600, 300, true));
     },
     {228, 242},
     {"deleteFile(0)", "createFile(0,zeb_0_640_480_17_600_300_4.invalid)"},
     "file=1 fileOpen=0 path='' opened=0 type=0 0x0 res=0x0 sensitive=0"},
    {"BitmapRecoveredOverARegisteredId",
     registerGray17,
     [](BitmapStorageWin32& storage) {
       storage.bitmapRecovered("zeb_6_10_20_17_30_40_0.rgb", 5);
     },
     {184},
     {"deleteFile(1)"},
     "file=5 fileOpen=0 path='' opened=1 type=4 10x20 res=30x40 sensitive=0"},
    // The bitmap listed after the missing id is gone when its turn comes.
    {"RemoveBitmapsWithAMissingId",
     registerGray17,
     [](BitmapStorageWin32& storage) {
       storage.removeBitmaps({9, kBitmapId});
     },
     {366, 366},
     {"deleteFile(1)", "deleteFiles()"},
     "none"},
    {"OpenBitmapTheFileManagerCannotOpen",
     registerUnopenable,
     [](BitmapStorageWin32& storage) {
       const std::shared_ptr<IBitmapStream> stream =
           storage.openBitmap(kBitmapId, false, false);
       ASSERT_NE(stream, nullptr);
       stream->close();
     },
     {104},
     {"getFile(1)", "openFile#1(2)", "deleteFile(1)", "closeFile#1(2)"},
     "none"},
    {"OpenBitmapFileTheFileManagerCannotOpen",
     registerUnopenable,
     [](BitmapStorageWin32& storage) {
       EXPECT_EQ(storage.openBitmapFile(kBitmapId, 2), "");
     },
     {130},
     {"getFile(1)", "openFile#1(2)", "deleteFile(1)"},
     "none"},
};

class ReportReentryTest : public RegisteringTestBase,
                          public ::testing::WithParamInterface<ReentryCase> {
 protected:
  void TearDown() override { zeb_test::setFatalHook({}); }
};

TEST_P(ReportReentryTest, TheBitmapRemovedByTheReportIsNotUsedAfterIt) {
  const ReentryCase& c = GetParam();
  if (c.prepare) c.prepare(*storage, *fileManager);
  forgetCalls();
  bool removed = false;
  zeb_test::setFatalHook([this, &removed] {
    if (removed) return;
    removed = true;
    storage->removeBitmap(kBitmapId);
  });

  c.act(*storage);
  zeb_test::setFatalHook({});

  Lines lines;
  for (const zeb_test::Report& report : zeb_test::recordedReports()) {
    lines.push_back(report.line);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_TRUE(removed);
  EXPECT_EQ(fileManager->calls(), c.calls);
  EXPECT_EQ(entry(kBitmapId), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportReentryTest, ::testing::ValuesIn(kReentryCases),
    [](const ::testing::TestParamInfo<ReentryCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
