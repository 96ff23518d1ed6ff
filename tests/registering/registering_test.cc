/*
 * Checks how bitmaps enter, change and leave the storage, by running its operations against a
 * recording file manager and comparing the recorded calls, the entry's text and the reports.
 * newBitmap fills an entry from a description and has a file created for it, while bitmapRecovered
 * fills one from a file name and an id without asking the file manager. Calls and reports are
 * compared as whole lists, so set-up calls are dropped with forgetCalls where they would get in
 * the way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "doubles/storage_peer.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "recording_diagnostics.h"
#include "registering/registering_support.h"
#include "support/report_matchers.h"
#include "support/type_outside_table.h"
#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using iface::zebi::BitmapInfo;
using iface::zebi::BitmapType;
using Calls = std::vector<std::string>;
using Ids = std::vector<int>;

using zeb_test::bitmapNotFound;

BitmapInfo gray17() {
  return bitmapInfo(17, iface::zebi::kBitmapTypeGray, 640, 480, 600, 300, true);
}
// Traced from gray17: type code 5 for gray, 640 by 480 pixels, id 17, resolutions 600 and 300,
// then 4 because the bitmap is sensitive; the type also gives the extension. The entry itself
// holds gray as 3, not 5.
constexpr char kGray17Name[] = "zeb_5_640_480_17_600_300_4.gray";

// Shares id 17 with gray17 but differs in every other field, so a field left over from the first
// description cannot pass unseen.
BitmapInfo rgb17() {
  return bitmapInfo(17, iface::zebi::kBitmapTypeRgb, 10, 20, 30, 40, false);
}
constexpr char kRgb17Name[] = "zeb_6_10_20_17_30_40_0.rgb";

using RegisteringTest = RegisteringTestBase;

TEST_F(RegisteringTest, NewBitmapCreatesTheFileNamedAfterItsDescription) {
  fileManager->nextFileId = 7;
  storage->newBitmap(gray17());

  EXPECT_EQ(fileManager->calls(),
            Calls{"createFile(0," + std::string(kGray17Name) + ")"});
  EXPECT_EQ(entry(17),
            "file=7 fileOpen=0 path='' opened=0 type=3 640x480 res=600x300 "
            "sensitive=1");
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{17});
  // The pointer returned by file(7) and the file manager's own make 2, so a third reference would
  // be the storage's.
  EXPECT_EQ(fileManager->file(7).use_count(), 2)
      << "the storage keeps no reference to the file object";
  EXPECT_EQ(storage->getBitmapType(17), iface::zebi::kBitmapTypeGray);
  zeb_test::expectNoReports();
}

TEST_F(RegisteringTest, GetBitmapInfoGivesBackTheDescriptionAndZeros) {
  storage->newBitmap(
      bitmapInfo(-8, iface::zebi::kBitmapTypeCmyk, 33, 44, -55, 66, false));
  forgetCalls();

  // Every field starts different from what the storage must write.
  BitmapInfo info =
      bitmapInfo(-8, iface::zebi::kBitmapTypeYcc, 1, 2, 3, 4, true);
  info.setExternalId(5);
  info.setSize(6);
  info.setSizeCompressed(7);
  storage->getBitmapInfo(info);

  EXPECT_EQ(info.getBitmapId(), -8);
  EXPECT_EQ(info.getType(), iface::zebi::kBitmapTypeCmyk);
  EXPECT_EQ(info.getPixelWidth(), 33);
  EXPECT_EQ(info.getPixelHeight(), 44);
  EXPECT_EQ(info.getResolutionX(), -55);
  EXPECT_EQ(info.getResolutionY(), 66);
  EXPECT_FALSE(info.getSensitive());
  EXPECT_EQ(info.getExternalId(), 0);
  EXPECT_EQ(info.getSize(), 0);
  EXPECT_EQ(info.getSizeCompressed(), 0);
  EXPECT_TRUE(fileManager->calls().empty());
  zeb_test::expectNoReports();
}

// newBitmap on a registered id reports it and then carries on: the entry takes over the
// description of rgb17 and file 2, while file 1 stays with the file manager, with no deleteFile
// and no entry pointing to it.
TEST_F(RegisteringTest, NewBitmapTwiceRefillsTheEntryAndCreatesASecondFile) {
  storage->newBitmap(gray17());
  storage->newBitmap(rgb17());

  zeb_test::expectReports({zeb_test::newBitmapExists(17)});
  EXPECT_EQ(fileManager->calls(),
            (Calls{"createFile(0," + std::string(kGray17Name) + ")",
                   "createFile(0," + std::string(kRgb17Name) + ")"}))
      << "nothing is done about the first file";
  EXPECT_EQ(
      entry(17),
      "file=2 fileOpen=0 path='' opened=0 type=4 10x20 res=30x40 sensitive=0");
}

// newBitmap refills the description, the file id and fileOpen but leaves the path and opened
// alone. opened=1 dates from bitmapRecovered and the path from openBitmapFile, so both outlive the
// switch from file 40 to file 8. With fileOpen at 0 the old path does not serve the next
// openBitmap.
TEST_F(RegisteringTest,
       NewBitmapOverAnOpenRecoveredEntryKeepsItsPathAndOpened) {
  storage->bitmapRecovered(kGray17Name, 40);
  fileManager->file(40)->openPath = "/files/forty";
  ASSERT_EQ(storage->openBitmapFile(17, 0), "/files/forty");
  forgetCalls();
  fileManager->nextFileId = 8;

  storage->newBitmap(
      bitmapInfo(17, iface::zebi::kBitmapTypeMll, 1, 2, 3, 4, false));

  zeb_test::expectReports({zeb_test::newBitmapExists(17)});
  EXPECT_EQ(fileManager->calls(),
            Calls{"createFile(0,zeb_3_1_2_17_3_4_0.mll)"});
  EXPECT_EQ(entry(17),
            "file=8 fileOpen=0 path='/files/forty' opened=1 type=1 1x2 res=3x4 "
            "sensitive=0");
}

// The stored path belonged to the former file: the next openBitmap asks the
// file manager for the new one and stores its path.
TEST_F(RegisteringTest,
       NewBitmapOverAStoredPathSendsTheNextOpenToTheFileManager) {
  storage->newBitmap(gray17());
  fileManager->file(1)->openPath = "/files/one";
  // With neither flag the stream does not try to open its path, so a made-up path brings no
  // report.
  storage->openBitmap(17, false, false)->close();
  // The text starts with "file=1 ", which is 7 characters long, so the part searched for must
  // begin at index 7.
  ASSERT_EQ(entry(17).find("fileOpen=1 path='/files/one'"), 7u) << entry(17);
  storage->newBitmap(rgb17());
  fileManager->file(2)->openPath = "/files/two";
  forgetCalls();

  const std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(17, false, false);

  EXPECT_EQ(stream->getFileName(), "/files/two");
  EXPECT_EQ(fileManager->calls(), (Calls{"getFile(2)", "openFile#2(2)"}));
  EXPECT_EQ(
      entry(17),
      "file=2 fileOpen=1 path='/files/two' opened=1 type=4 10x20 res=30x40 "
      "sensitive=0");
  stream->close();
  zeb_test::expectNoReports();
}

// 0 is an ordinary id: no operation takes it for "none".
TEST_F(RegisteringTest,
       IdZeroIsRegisteredDescribedOpenedAndRemovedLikeAnyOther) {
  storage->newBitmap(
      bitmapInfo(0, iface::zebi::kBitmapTypeGray, 640, 480, 600, 300, true));
  fileManager->file(1)->openPath = "/files/zero";
  BitmapInfo described;
  described.setBitmapId(0);
  storage->getBitmapInfo(described);
  // The stream stays open across removeBitmap, which asks for no closeFile on its account; the
  // stream is closed after the calls are compared, as its close records one.
  const std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(0, false, false);
  const std::string opened = entry(0);
  const BitmapType type = storage->getBitmapType(0);
  storage->removeBitmap(0);

  EXPECT_EQ(described.getType(), iface::zebi::kBitmapTypeGray);
  EXPECT_EQ(described.getPixelWidth(), 640);
  EXPECT_EQ(described.getResolutionY(), 300);
  EXPECT_TRUE(described.getSensitive());
  EXPECT_EQ(type, iface::zebi::kBitmapTypeGray);
  EXPECT_EQ(stream->getFileName(), "/files/zero");
  EXPECT_EQ(opened,
            "file=1 fileOpen=1 path='/files/zero' opened=1 type=3 640x480 "
            "res=600x300 sensitive=1");
  EXPECT_EQ(fileManager->calls(),
            (Calls{"createFile(0,zeb_5_640_480_0_600_300_4.gray)", "getFile(1)",
                   "openFile#1(2)", "deleteFile(1)"}));
  EXPECT_TRUE(BitmapStorageWin32Peer::ids(*storage).empty());
  zeb_test::expectNoReports();
  stream->close();
}

// The name reads as type code 9, width -1, height 2, id -3, resolutions 4 and -5, and flags 4 for
// sensitive. Code 9 becomes type 7 in the entry. opened starts at 1 here, where newBitmap leaves a
// new entry at 0, and the file id is the one passed in.
TEST_F(RegisteringTest, BitmapRecoveredRegistersFromTheNameAlone) {
  storage->bitmapRecovered("zeb_9_-1_2_-3_4_-5_4.ycc", 33);

  EXPECT_TRUE(fileManager->calls().empty());
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{-3});
  EXPECT_EQ(
      entry(-3),
      "file=33 fileOpen=0 path='' opened=1 type=7 -1x2 res=4x-5 sensitive=1");
  zeb_test::expectNoReports();
}

// Unlike newBitmap on a registered id, recovery keeps nothing of the former entry: the path is
// emptied, and opened goes from 0, which openBitmapFile had left as it was, to 1.
TEST_F(RegisteringTest, BitmapRecoveredOverARegisteredIdReplacesTheEntryWhole) {
  storage->newBitmap(gray17());
  fileManager->file(1)->openPath = "/files/one";
  ASSERT_EQ(storage->openBitmapFile(17, 0), "/files/one");
  forgetCalls();

  storage->bitmapRecovered(kRgb17Name, 50);

  zeb_test::expectReports({zeb_test::recoveredExists(17)});
  EXPECT_TRUE(fileManager->calls().empty()) << "the former file is left alone";
  EXPECT_EQ(
      entry(17),
      "file=50 fileOpen=0 path='' opened=1 type=4 10x20 res=30x40 sensitive=0");
}

TEST_F(RegisteringTest, BitmapRecoveredInAnyOrderKeepsEachEntryUnderItsId) {
  // Past the last id, below it, between two, and the last and an inner id
  // once more, which replace their entries after the report.
  const std::vector<std::pair<int, int>> recoveries = {
      {5, 50}, {12, 120}, {1, 10}, {9, 90}, {-3, -30}, {12, 121}, {5, 51}};
  std::vector<zeb_test::ExpectedReport> reports;
  std::set<int> seen;
  // The file id doubles as the height in the name, so the entry shows whether its description and
  // its file come from the same recovery: the second one for id 12 must give both file=121 and
  // 2x121.
  for (const auto& [bitmapId, fileId] : recoveries) {
    storage->bitmapRecovered("zeb_5_2_" + std::to_string(fileId) + "_" +
                                 std::to_string(bitmapId) + "_0_0_0.gray",
                             fileId);
    // The second member of insert's result is false for an id seen before, so the expected reports
    // are 12 and then 5, in the order of the repeats.
    if (!seen.insert(bitmapId).second) {
      reports.push_back(zeb_test::recoveredExists(bitmapId));
    }
  }

  zeb_test::expectReports(reports);
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), (Ids{-3, 1, 5, 9, 12}));
  for (const auto& [bitmapId, fileId] :
       {std::pair<int, int>{-3, -30}, {1, 10}, {5, 51}, {9, 90}, {12, 121}}) {
    EXPECT_EQ(entry(bitmapId), "file=" + std::to_string(fileId) +
                                   " fileOpen=0 path='' opened=1 type=3 2x" +
                                   std::to_string(fileId) +
                                   " res=0x0 sensitive=0");
  }
  EXPECT_TRUE(fileManager->calls().empty());
}

TEST_F(RegisteringTest,
       BitmapRecoveredWithARefusedNameIsReportedAndRegistersNothing) {
  storage->newBitmap(gray17());
  const std::string before = entry(17);
  forgetCalls();

  // The first name carries the registered id 17, so a partly applied recovery would show in the
  // entry. The third has the form of kGray17Name, but with a directory in front.
  for (const std::string name : {
           "zeb_5_640_480_17_600_300_1.gray",  // id 17, but flags 1
           "zeb_0_640_480_17_600_300_4.invalid",
           "bitmaps/zeb_5_640_480_18_600_300_4.gray",
           "",
       }) {
    SCOPED_TRACE(name);
    zeb_test::clearRecordedCalls();
    storage->bitmapRecovered(name, 99);
    zeb_test::expectReports({zeb_test::recoveredNotAName(name)});
    EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{17});
    EXPECT_EQ(entry(17), before);
  }
  EXPECT_TRUE(fileManager->calls().empty());
}

// A type without a name code does not stop newBitmap: the name falls back to code 0 and the
// extension "invalid", with one report for each, and the entry keeps the type as given. The loss
// shows at recovery, where that name is refused.
TEST_F(RegisteringTest,
       NewBitmapOfAnUnsupportedTypeCreatesAFileThatCannotBeRecovered) {
  storage->newBitmap(
      bitmapInfo(5, zeb_test::kTypeOutsideTable, 1, 2, 3, 4, false));

  const std::string type = std::to_string(zeb_test::kTypeOutsideTable);
  zeb_test::expectReports(
      {zeb_test::unsupportedTypeCode(zeb_test::kTypeOutsideTable),
       zeb_test::unsupportedTypeExtension(zeb_test::kTypeOutsideTable)});
  EXPECT_EQ(fileManager->calls(),
            Calls{"createFile(0,zeb_0_1_2_5_3_4_0.invalid)"});
  EXPECT_EQ(entry(5), "file=1 fileOpen=0 path='' opened=0 type=" + type +
                          " 1x2 res=3x4 sensitive=0");
  EXPECT_EQ(storage->getBitmapType(5), zeb_test::kTypeOutsideTable);

  // After a restart.
  zeb_test::clearRecordedCalls();
  BitmapStorageWin32 restarted(fileManager);
  restarted.bitmapRecovered("zeb_0_1_2_5_3_4_0.invalid", 1);
  zeb_test::expectReports(
      {zeb_test::recoveredNotAName("zeb_0_1_2_5_3_4_0.invalid")});
  EXPECT_TRUE(BitmapStorageWin32Peer::ids(restarted).empty());
}

TEST_F(RegisteringTest, RemoveBitmapDeletesTheFileThenErasesTheEntry) {
  storage->newBitmap(gray17());
  storage->newBitmap(rgb17());  // file 2 replaces file 1 for id 17
  storage->newBitmap(
      bitmapInfo(18, iface::zebi::kBitmapTypeRas, 1, 1, 1, 1, false));
  fileManager->file(2)->openPath = "/files/two";
  storage->openBitmapFile(17, 0);  // the file is open: removing closes nothing
  forgetCalls();
  // The hook fills this while deleteFile runs; had the storage erased the entry first, the text
  // would be "none".
  std::string entryWhileDeleting;
  fileManager->onDelete = [&] { entryWhileDeleting = entry(17); };

  storage->removeBitmap(17);

  EXPECT_EQ(fileManager->calls(), Calls{"deleteFile(2)"});
  EXPECT_EQ(
      entryWhileDeleting,
      "file=2 fileOpen=1 path='/files/two' opened=0 type=4 10x20 res=30x40 "
      "sensitive=0")
      << "the entry is erased after deleteFile";
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{18});
  zeb_test::expectNoReports();

  storage->getBitmapType(17);
  zeb_test::expectReports({bitmapNotFound(17)});
}

// Files are numbered from 100 in the order of registration: 3 gets 100, -2 gets 101, 9 gets 102
// and 4 gets 103. Removing 9, 3, -2 must therefore pass 102, 100, 101, the order of the request.
// The entries go before the files here, the reverse of removeBitmap, so the hook sees 4 alone.
TEST_F(RegisteringTest, RemoveBitmapsErasesAllThenDeletesTheirFilesInOneCall) {
  fileManager->nextFileId = 100;
  for (const int id : {3, -2, 9, 4}) {
    storage->newBitmap(
        bitmapInfo(id, iface::zebi::kBitmapTypeRas, 1, 1, 1, 1, false));
  }
  forgetCalls();
  Ids idsWhileDeleting;
  fileManager->onDeleteMany = [&] {
    idsWhileDeleting = BitmapStorageWin32Peer::ids(*storage);
  };

  storage->removeBitmaps({9, 3, -2});

  EXPECT_EQ(fileManager->calls(), Calls{"deleteFiles(102,100,101)"});
  EXPECT_EQ(idsWhileDeleting, Ids{4});
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{4});
  zeb_test::expectNoReports();
}

// A missing id is skipped and does not end the batch: 5 adds file 1, 17 is reported, the second 5
// is reported instead of adding file 1 twice, and 8 adds file 2.
TEST_F(RegisteringTest, RemoveBitmapsReportsEveryMissingIdAndDeletesTheRest) {
  storage->newBitmap(
      bitmapInfo(5, iface::zebi::kBitmapTypeRas, 1, 1, 1, 1, false));
  storage->newBitmap(
      bitmapInfo(8, iface::zebi::kBitmapTypeRas, 1, 1, 1, 1, false));
  forgetCalls();

  // The second 5 finds no entry: the first one erased it.
  storage->removeBitmaps({5, 17, 5, 8});

  zeb_test::expectReports({bitmapNotFound(17), bitmapNotFound(5)});
  EXPECT_EQ(fileManager->calls(), Calls{"deleteFiles(1,2)"});
  EXPECT_TRUE(BitmapStorageWin32Peer::ids(*storage).empty());
}

// The call does not depend on there being files to delete, so a file manager must expect an empty
// list.
TEST_F(RegisteringTest, RemoveBitmapsOfAnEmptyListStillCallsDeleteFilesOnce) {
  storage->newBitmap(gray17());
  forgetCalls();

  storage->removeBitmaps({});

  EXPECT_EQ(fileManager->calls(), Calls{"deleteFiles()"});
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{17});
  zeb_test::expectNoReports();
}

TEST_F(RegisteringTest, EveryLookupOfAMissingIdIsReportedAndTouchesNoEntry) {
  storage->newBitmap(gray17());
  const std::string before = entry(17);
  // Each operation runs against the unregistered id 18 while 17 stays registered. fileManagerCalls
  // is empty but for removeBitmaps, which calls deleteFiles even when no id was found.
  const struct {
    const char* operation;
    std::function<void()> call;
    Calls fileManagerCalls;
  } kOperations[] = {
      {"getBitmapType",
       [&] {
         // Ras is the fallback for a missing id, so the return value alone does not tell it from a
         // real Ras bitmap; the report does.
         EXPECT_EQ(storage->getBitmapType(18), iface::zebi::kBitmapTypeRas);
       },
       {}},
      {"getBitmapInfo",
       [&] {
         BitmapInfo info =
             bitmapInfo(18, iface::zebi::kBitmapTypeYcc, 1, 2, 3, 4, true);
         // getBitmapInfo writes 0 here for a registered id, so a surviving 9 shows that this field
         // was not touched.
         info.setSize(9);
         storage->getBitmapInfo(info);
         EXPECT_EQ(info.getType(), iface::zebi::kBitmapTypeYcc);
         EXPECT_EQ(info.getPixelWidth(), 1);
         EXPECT_EQ(info.getResolutionY(), 4);
         EXPECT_TRUE(info.getSensitive());
         EXPECT_EQ(info.getSize(), 9);
       },
       {}},
      {"removeBitmap", [&] { storage->removeBitmap(18); }, {}},
      {"removeBitmaps",
       [&] { storage->removeBitmaps({18}); },
       {"deleteFiles()"}},
  };
  for (const auto& operation : kOperations) {
    SCOPED_TRACE(operation.operation);
    forgetCalls();
    operation.call();
    zeb_test::expectReports({bitmapNotFound(18)});
    EXPECT_EQ(fileManager->calls(), operation.fileManagerCalls);
    EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), Ids{17});
    EXPECT_EQ(entry(17), before);
  }
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
