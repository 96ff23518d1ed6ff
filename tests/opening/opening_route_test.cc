// Which file manager calls openBitmap, openBitmapFile, closeBitmapFile and
// the streams' close make in each access state of an entry, and where each
// leaves the entry.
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

// What a step does, which also decides how its arg is read: flag bits for kOpenBitmap, the file
// manager's mode for the two file operations, and nothing for kCloseStream and kAnswerB, whose
// rows write 0.
enum class Op {
  kOpenBitmap,       // arg: kRead | kWrite flags
  kCloseStream,      // closes the stream opened last and not yet closed
  kOpenBitmapFile,   // arg: mode
  kCloseBitmapFile,  // arg: mode
  kAnswerB,          // the file object answers openFile with path B from now
};

// Bits, so that one int carries both arguments of openBitmap: kReadWrite is 1 | 2 = 3, which the
// test takes apart again with &.
constexpr int kNeither = 0;
constexpr int kRead = 1;
constexpr int kWrite = 2;
constexpr int kReadWrite = kRead | kWrite;

// One operation and what must hold right after it. The recorded calls are cleared before each
// step, so kNone demands that the step asks the file manager nothing.
struct Step {
  Op op;
  int arg;
  Calls calls;         // what the step asks of the file manager, in order
  std::string access;  // the entry afterwards, as OpeningTestBase::access()
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores, as GoogleTest requires.
struct RouteCase {
  const char* name;
  std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& out, const RouteCase& routeCase) {
  return out << routeCase.name;
}

// These vectors are built at run time in the order of their definitions, and kRouteCases copies
// them, so they must stay above it.
const Calls kNone;
const Calls kOpenThrough0{"getFile(7)", "openFile#7(0)"};
const Calls kOpenThrough2{"getFile(7)", "openFile#7(2)"};
const Calls kCloseThrough2{"getFile(7)", "closeFile#7(2)"};
// kClosedOpened differs from kFresh in opened alone: closeBitmapFile clears fileOpen and the path
// but leaves opened as openBitmap set it.
constexpr char kFresh[] = "fileOpen=0 path= opened=0";
constexpr char kOpenA[] = "fileOpen=1 path=A opened=1";
constexpr char kClosedOpened[] = "fileOpen=0 path= opened=1";

// Two rules run through the rows. openBitmap asks with mode 0 when write is set and with 2
// otherwise, and the stream made that way closes with the same mode, without getFile, since it
// holds the file object. closeBitmapFile looks the object up again and passes its own mode.
// Whether openBitmap asks at all depends on fileOpen, not on opened: after openBitmapFile on a
// fresh entry (fileOpen=1, opened=0) it takes the stored path, after closeBitmapFile (fileOpen=0,
// opened=1) it asks again.
const RouteCase kRouteCases[] = {
    {"FirstReadOnlyOpenAsksWithMode2",
     {{Op::kOpenBitmap, kRead, kOpenThrough2, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(2)"}, kOpenA}}},
    {"FirstWriteOnlyOpenAsksWithMode0",
     {{Op::kOpenBitmap, kWrite, kOpenThrough0, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(0)"}, kOpenA}}},
    {"FirstReadWriteOpenAsksWithMode0",
     {{Op::kOpenBitmap, kReadWrite, kOpenThrough0, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(0)"}, kOpenA}}},
    {"FirstOpenWithNeitherFlagAsksWithMode2",
     {{Op::kOpenBitmap, kNeither, kOpenThrough2, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(2)"}, kOpenA}}},
    {"LaterOpensUseTheStoredPathAlsoAfterTheOwnerClosed",
     {{Op::kOpenBitmap, kWrite, kOpenThrough0, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(0)"}, kOpenA},
      {Op::kOpenBitmap, kRead, kNone, kOpenA},
      {Op::kCloseStream, 0, kNone, kOpenA},
      {Op::kOpenBitmap, kReadWrite, kNone, kOpenA},
      {Op::kCloseStream, 0, kNone, kOpenA},
      {Op::kOpenBitmap, kNeither, kNone, kOpenA},
      {Op::kCloseStream, 0, kNone, kOpenA}}},
    {"OnlyCloseBitmapFileSendsOpenBitmapThroughTheFileManagerAgain",
     {{Op::kOpenBitmap, kRead, kOpenThrough2, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(2)"}, kOpenA},
      {Op::kCloseBitmapFile, 2, kCloseThrough2, kClosedOpened},
      {Op::kOpenBitmap, kWrite, kOpenThrough0, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(0)"}, kOpenA},
      {Op::kOpenBitmap, kRead, kNone, kOpenA},
      {Op::kCloseStream, 0, kNone, kOpenA}}},
    {"CloseBitmapFileWhileTheOwningStreamIsOpen",
     {{Op::kOpenBitmap, kRead, kOpenThrough2, kOpenA},
      {Op::kCloseBitmapFile, 2, kCloseThrough2, kClosedOpened},
      {Op::kCloseStream, 0, {"closeFile#7(2)"}, kClosedOpened},
      {Op::kOpenBitmap, kRead, kOpenThrough2, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(2)"}, kOpenA}}},
    {"OpenBitmapFileAsksAgainAndReplacesTheStoredPath",
     {{Op::kOpenBitmap, kRead, kOpenThrough2, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(2)"}, kOpenA},
      {Op::kAnswerB, 0, kNone, kOpenA},
      {Op::kOpenBitmapFile,
       5,
       {"getFile(7)", "openFile#7(5)"},
       "fileOpen=1 path=B opened=1"},
      {Op::kOpenBitmap, kReadWrite, kNone, "fileOpen=1 path=B opened=1"},
      {Op::kCloseStream, 0, kNone, "fileOpen=1 path=B opened=1"}}},
    {"OpenBitmapFileOnAFreshEntryStoresThePathForOpenBitmap",
     {{Op::kOpenBitmapFile, 0, kOpenThrough0, "fileOpen=1 path=A opened=0"},
      {Op::kOpenBitmapFile, 0, kOpenThrough0, "fileOpen=1 path=A opened=0"},
      {Op::kOpenBitmap, kRead, kNone, kOpenA},
      {Op::kCloseStream, 0, kNone, kOpenA}}},
    {"CloseBitmapFileOnANeverOpenedBitmapStillClosesAtTheFileManager",
     {{Op::kCloseBitmapFile, 3, {"getFile(7)", "closeFile#7(3)"}, kFresh},
      {Op::kCloseBitmapFile, 3, {"getFile(7)", "closeFile#7(3)"}, kFresh},
      {Op::kOpenBitmap, kRead, kOpenThrough2, kOpenA},
      {Op::kCloseStream, 0, {"closeFile#7(2)"}, kOpenA}}},
    {"OpenBitmapFileAndCloseBitmapFilePassTheModeOnUnchanged",
     {{Op::kOpenBitmapFile,
       -1,
       {"getFile(7)", "openFile#7(-1)"},
       "fileOpen=1 path=A opened=0"},
      {Op::kCloseBitmapFile,
       12345,
       {"getFile(7)", "closeFile#7(12345)"},
       kFresh}}},
};

// Each case gets a fixture of its own, so its first step meets bitmap 17 registered but never
// opened, as in kFresh, with a file object that answers path A.
class OpeningRouteTest : public OpeningTestBase,
                         public ::testing::WithParamInterface<RouteCase> {
 protected:
  // The path stored in the entry, as `access` shows it.
  std::string shown(const std::string& path) const {
    return path == pathA ? "A" : path == pathB ? "B" : "'" + path + "'";
  }
};

TEST_P(OpeningRouteTest, CallsAndEntryAfterEachStep) {
  // Streams stay here between steps, which lets a case call closeBitmapFile while the owning
  // stream is still open.
  std::vector<std::shared_ptr<IBitmapStream>> open;
  const std::vector<Step>& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    fileManager->clearCalls();
    switch (step.op) {
      case Op::kOpenBitmap: {
        const bool read = (step.arg & kRead) != 0;
        const bool write = (step.arg & kWrite) != 0;
        std::shared_ptr<IBitmapStream> stream =
            storage->openBitmap(kBitmapId, read, write);
        ASSERT_NE(stream, nullptr);
        // Opened on the path the entry holds, whichever route it took.
        EXPECT_EQ(
            shown(stream->getFileName()),
            shown(
                BitmapStorageWin32Peer::entry(*storage, kBitmapId)->filePath));
        open.push_back(std::move(stream));
        break;
      }
      case Op::kCloseStream:
        ASSERT_FALSE(open.empty());
        open.back()->close();
        // The reference goes before the calls are compared, so anything the stream's destruction
        // asked of the file manager would count against this step.
        open.pop_back();
        break;
      case Op::kOpenBitmapFile:
        EXPECT_EQ(shown(storage->openBitmapFile(kBitmapId, step.arg)),
                  shown(file()->openPath));
        break;
      case Op::kCloseBitmapFile:
        storage->closeBitmapFile(kBitmapId, step.arg);
        break;
      case Op::kAnswerB:
        // This changes what the next openFile will answer; the entry keeps its path until an
        // operation that goes through the file manager fetches the new one.
        file()->openPath = pathB;
        break;
    }
    EXPECT_EQ(fileManager->calls(), step.calls);
    EXPECT_EQ(access(), step.access);
  }
  EXPECT_TRUE(open.empty()) << "the case leaves a stream open";
  zeb_test::expectNoReports();
}

INSTANTIATE_TEST_SUITE_P(Routes, OpeningRouteTest,
                         ::testing::ValuesIn(kRouteCases),
                         [](const ::testing::TestParamInfo<RouteCase>& param) {
                           return std::string(param.param.name);
                         });

using OpeningOwnershipTest = OpeningTestBase;

TEST_F(OpeningOwnershipTest,
       OnlyTheFileManagerRouteGivesTheStreamTheFileObject) {
  // held adds one reference to the file manager's own, so 2 is the resting count and a third must
  // come from the storage or a stream.
  const std::shared_ptr<zeb_test::RecordingFile> held = file();
  ASSERT_EQ(held.use_count(), 2) << "the file manager's and this test's";

  std::shared_ptr<IBitmapStream> owner =
      storage->openBitmap(kBitmapId, true, false);
  EXPECT_EQ(held.use_count(), 3)
      << "the stream is the storage side's only holder of the file object";
  std::shared_ptr<IBitmapStream> borrower =
      storage->openBitmap(kBitmapId, true, false);
  EXPECT_EQ(held.use_count(), 3) << "a stream on the stored path holds none";

  owner->close();
  EXPECT_EQ(held.use_count(), 2) << "close drops the stream's reference";
  // Both streams are destroyed before the calls are compared, so a second closeFile from a
  // destructor, or one from the borrower, would show in the list.
  owner.reset();
  borrower->close();
  borrower.reset();
  EXPECT_EQ(held.use_count(), 2);
  EXPECT_EQ(fileManager->calls(),
            (Calls{"getFile(7)", "openFile#7(2)", "closeFile#7(2)"}));
  zeb_test::expectNoReports();
}

// Both operations fetch the file object for the one call and let go of it before they return, so
// the count is back at the resting 2 after each.
TEST_F(OpeningOwnershipTest, OpenBitmapFileAndCloseBitmapFileKeepNoFileObject) {
  const std::shared_ptr<zeb_test::RecordingFile> held = file();
  storage->openBitmapFile(kBitmapId, 0);
  EXPECT_EQ(held.use_count(), 2);
  storage->closeBitmapFile(kBitmapId, 0);
  EXPECT_EQ(held.use_count(), 2);
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
