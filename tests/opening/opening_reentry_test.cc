// File managers that remove the bitmap being opened or closed from inside
// their own call, on the same thread (the lock is recursive). The operation
// must not touch the entry it looked up before: it is gone.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "opening/opening_support.h"
#include "support/report_matchers.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using Calls = std::vector<std::string>;

enum class Hook { kGetFile, kOpenFile, kCloseFile };

struct ReentryCase {
  const char* name;
  Hook hook;      // where the bitmap is removed
  int operation;  // 0 openBitmap, 1 openBitmapFile, 2 closeBitmapFile
  Calls calls;
};

std::ostream& operator<<(std::ostream& out, const ReentryCase& c) {
  return out << c.name;
}

const ReentryCase kReentryCases[] = {
    {"OpenBitmapRemovedInGetFile",
     Hook::kGetFile,
     0,
     {"getFile(7)", "deleteFile(7)", "openFile#7(2)"}},
    {"OpenBitmapRemovedInOpenFile",
     Hook::kOpenFile,
     0,
     {"getFile(7)", "openFile#7(2)", "deleteFile(7)"}},
    {"OpenBitmapFileRemovedInGetFile",
     Hook::kGetFile,
     1,
     {"getFile(7)", "deleteFile(7)", "openFile#7(2)"}},
    {"OpenBitmapFileRemovedInOpenFile",
     Hook::kOpenFile,
     1,
     {"getFile(7)", "openFile#7(2)", "deleteFile(7)"}},
    {"CloseBitmapFileRemovedInGetFile",
     Hook::kGetFile,
     2,
     {"getFile(7)", "deleteFile(7)", "closeFile#7(2)"}},
    {"CloseBitmapFileRemovedInCloseFile",
     Hook::kCloseFile,
     2,
     {"getFile(7)", "closeFile#7(2)", "deleteFile(7)"}},
};

class OpeningReentryTest : public OpeningTestBase,
                           public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(OpeningReentryTest, TheEntryRemovedMeanwhileStaysRemoved) {
  const ReentryCase& c = GetParam();
  bool removed = false;
  const auto removeOnce = [this, &removed] {
    if (removed) return;
    removed = true;
    storage->removeBitmap(kBitmapId);
  };
  switch (c.hook) {
    case Hook::kGetFile:
      fileManager->onGetFile = removeOnce;
      break;
    case Hook::kOpenFile:
      file()->onOpen = removeOnce;
      break;
    case Hook::kCloseFile:
      file()->onClose = removeOnce;
      break;
  }

  switch (c.operation) {
    case 0: {
      // The stream is still made on the path the file manager gave.
      const std::shared_ptr<IBitmapStream> stream =
          storage->openBitmap(kBitmapId, true, false);
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(stream->getFileName(), pathA);
      std::string data(6, '\0');
      stream->read(&data[0], 6);
      EXPECT_EQ(data, "pixels");
      stream->close();
      fileManager->onGetFile = nullptr;
      file()->onOpen = nullptr;
      break;
    }
    case 1:
      EXPECT_EQ(storage->openBitmapFile(kBitmapId, 2), pathA);
      break;
    case 2:
      storage->closeBitmapFile(kBitmapId, 2);
      break;
  }

  Calls expected = c.calls;
  if (c.operation == 0) expected.push_back("closeFile#7(2)");
  EXPECT_EQ(fileManager->calls(), expected);
  EXPECT_TRUE(BitmapStorageWin32Peer::ids(*storage).empty());
  zeb_test::expectNoReports();
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, OpeningReentryTest, ::testing::ValuesIn(kReentryCases),
    [](const ::testing::TestParamInfo<ReentryCase>& param) {
      return std::string(param.param.name);
    });

using OpeningReentryReportTest = OpeningTestBase;

// The diagnostics library may call back too: here from inside the stream's
// report of a path it cannot open, while openBitmap still holds the lock.
TEST_F(OpeningReentryReportTest, TheStreamsReportMayRemoveTheBitmap) {
  const std::string missing = pathA + ".missing";
  file()->openPath = missing;
  bool removed = false;
  zeb_test::setFatalHook([this, &removed] {
    if (removed) return;
    removed = true;
    storage->removeBitmap(kBitmapId);
  });

  const std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(kBitmapId, true, false);
  zeb_test::setFatalHook({});

  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->getFileName(), missing);
  stream->close();
  EXPECT_EQ(fileManager->calls(), (Calls{"getFile(7)", "openFile#7(2)",
                                         "deleteFile(7)", "closeFile#7(2)"}));
  EXPECT_TRUE(BitmapStorageWin32Peer::ids(*storage).empty());
  ASSERT_EQ(zeb_test::recordedReports().size(), 1u);
  EXPECT_EQ(zeb_test::recordedReports()[0].line, 112);
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
