// Exceptions from the host's side: its file manager, the file objects it
// hands out and the BitmapInfo accessors, each made to throw at one of the
// calls an operation makes. The storage catches none of them: each must
// reach the caller, with the storage lock released and the registry as the
// storage promises for a failure at that point.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "faults/fault_world.h"
#include "recording_bitmap_info.h"
#include "recording_diagnostics.h"
#include "support/bitmap_info_builder.h"
#include "support/report_matchers.h"

namespace zeb_test {
namespace {

using kest::iface::zebi::kBitmapTypeGray;

// Thrown by the host's file manager and file objects in these tests.
class HostFailure : public std::runtime_error {
 public:
  explicit HostFailure(const std::string& call)
      : std::runtime_error("host failed in " + call) {}
};

struct HostCase {
  const char* name;
  std::function<void(FaultWorld&)> setUp;
  // Sets the one hook that throws, and names the call it throws in.
  std::function<std::string(FaultWorld&)> arm;
  std::function<void(FaultWorld&)> operation;
  // What must remain; the registry as it was before the operation.
  std::function<void(FaultWorld&, const Registry&)> after;
};

void PrintTo(const HostCase& hostCase, std::ostream* out) {
  *out << hostCase.name;
}

// A hook that throws while the world is failing.
std::function<void()> thrower(FaultWorld& world, const std::string& call) {
  return [&world, call] {
    if (world.failing) throw HostFailure(call);
  };
}

std::function<std::string(FaultWorld&)> onFileObject(
    std::function<void()> RecordingFile::*hook, const char* call) {
  return [hook, call](FaultWorld& world) {
    world.fileManager().file(world.fileIdOf(kBitmap)).get()->*hook =
        thrower(world, call);
    return std::string(call);
  };
}

std::function<std::string(FaultWorld&)> onFileManager(
    std::function<void()> RecordingFileManager::*hook, const char* call) {
  return [hook, call](FaultWorld& world) {
    world.fileManager().*hook = thrower(world, call);
    return std::string(call);
  };
}

void unchanged(FaultWorld& world, const Registry& before) {
  expectRegistry(world.storage(), before);
}

// After a failed open the entry is as before and a second try, with the host
// working again, goes through the file manager and gives a working stream.
void openCanBeRetried(FaultWorld& world, const Registry& before) {
  expectRegistry(world.storage(), before);
  EXPECT_EQ(world.stream, nullptr);
  expectNoHandleOpen(world.pathOf(kBitmap));
  world.fileManager().clearCalls();
  world.stream = world.storagePtr->openBitmap(kBitmap, true, false);
  EXPECT_TRUE(world.called("openFile#"));
  std::string data(sizeof kContents - 1, '\0');
  world.stream->read(&data[0], static_cast<int>(data.size()));
  EXPECT_EQ(data, kContents);
  expectNoReports();
}

const std::vector<HostCase>& hostCases() {
  static const std::vector<HostCase> all = {
      {"NewBitmapWhenCreateFileThrows",
       [](FaultWorld& world) { world.addBitmap(kOther); },
       onFileManager(&RecordingFileManager::onCreate, "createFile"),
       [](FaultWorld& world) {
         world.storagePtr->newBitmap(describe(kBitmap, 640));
       },
       // createFile wrote the new file's id before it threw; the entry made
       // before the call stays, without that id.
       [](FaultWorld& world, const Registry& before) {
         const Entry* entry = entryOf(world, kBitmap);
         ASSERT_NE(entry, nullptr);
         EXPECT_NE(entry->fileId, world.nextFileIdBefore);
         EXPECT_EQ(entry->pixelWidth, 640);
         EXPECT_EQ(entry->type, kBitmapTypeGray);
         EXPECT_FALSE(entry->fileOpen);
         EXPECT_TRUE(entry->filePath.empty());
         EXPECT_FALSE(entry->opened);
         EXPECT_EQ(entryText(*entryOf(world, kOther)),
                   entryText(before.at(kOther)));
       }},

      {"NewBitmapOfARegisteredIdWhenCreateFileThrows", addAndStorePath,
       onFileManager(&RecordingFileManager::onCreate, "createFile"),
       [](FaultWorld& world) {
         world.storagePtr->newBitmap(describe(kBitmap, 640));
       },
       // Refilled from the description, but still with the former file.
       [](FaultWorld& world, const Registry& before) {
         Entry expected = before.at(kBitmap);
         expected.pixelWidth = 640;
         const Entry* entry = entryOf(world, kBitmap);
         ASSERT_NE(entry, nullptr);
         EXPECT_EQ(entryText(*entry), entryText(expected));
       }},

      {"RemoveBitmapWhenDeleteFileThrows", addBoth,
       onFileManager(&RecordingFileManager::onDelete, "deleteFile"),
       [](FaultWorld& world) { world.storagePtr->removeBitmap(kBitmap); },
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.fileManager().calls(),
                   std::vector<std::string>{
                       "deleteFile(" +
                       std::to_string(before.at(kBitmap).fileId) + ")"});
         unchanged(world, before);
       }},

      {"RemoveBitmapsWhenDeleteFilesThrows",
       [](FaultWorld& world) {
         for (const int id : {kOther, 21, 22, 23}) world.addBitmap(id);
       },
       // deleteFiles runs without the storage lock.
       [](FaultWorld& world) {
         world.fileManager().onDeleteMany = [&world] {
           EXPECT_TRUE(world.lockIsFree());
           if (world.failing) throw HostFailure("deleteFiles");
         };
         return std::string("deleteFiles");
       },
       [](FaultWorld& world) {
         world.storagePtr->removeBitmaps({21, 22, 23});
       },
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.fileManager().calls(),
                   std::vector<std::string>{
                       "deleteFiles(" + std::to_string(before.at(21).fileId) +
                       "," + std::to_string(before.at(22).fileId) + "," +
                       std::to_string(before.at(23).fileId) + ")"});
         EXPECT_EQ(BitmapStorageWin32Peer::ids(world.storage()),
                   std::vector<int>{kOther});
       }},

      {"OpenBitmapWhenGetFileThrows", addBoth,
       onFileManager(&RecordingFileManager::onGetFile, "getFile"),
       [](FaultWorld& world) {
         world.stream = world.storagePtr->openBitmap(kBitmap, false, true);
       },
       openCanBeRetried},

      {"OpenBitmapWhenOpenFileThrows", addBoth,
       onFileObject(&RecordingFile::onOpen, "openFile"),
       [](FaultWorld& world) {
         world.stream = world.storagePtr->openBitmap(kBitmap, false, true);
       },
       openCanBeRetried},

      {"OpenBitmapFileWhenGetFileThrows", addBoth,
       onFileManager(&RecordingFileManager::onGetFile, "getFile"),
       [](FaultWorld& world) {
         world.text = world.storagePtr->openBitmapFile(kBitmap, 0);
       },
       unchanged},

      {"OpenBitmapFileWhenOpenFileThrows", addBoth,
       onFileObject(&RecordingFile::onOpen, "openFile"),
       [](FaultWorld& world) {
         world.text = world.storagePtr->openBitmapFile(kBitmap, 0);
       },
       unchanged},

      {"CloseBitmapFileWhenGetFileThrows", addAndStorePath,
       onFileManager(&RecordingFileManager::onGetFile, "getFile"),
       [](FaultWorld& world) { world.storagePtr->closeBitmapFile(kBitmap, 2); },
       unchanged},

      // The path stays stored: the file manager did not close the file.
      {"CloseBitmapFileWhenCloseFileThrows", addAndStorePath,
       onFileObject(&RecordingFile::onClose, "closeFile"),
       [](FaultWorld& world) { world.storagePtr->closeBitmapFile(kBitmap, 2); },
       unchanged},

      {"StreamCloseWhenCloseFileThrows",
       [](FaultWorld& world) {
         addBoth(world);
         world.stream = world.storagePtr->openBitmap(kBitmap, true, true);
       },
       onFileObject(&RecordingFile::onClose, "closeFile"),
       [](FaultWorld& world) { world.stream->close(); },
       // The stream closed its handle before it gave the file object back.
       [](FaultWorld& world, const Registry& before) {
         unchanged(world, before);
         EXPECT_FALSE(world.stream->isOpen());
         expectNoHandleOpen(world.pathOf(kBitmap));
       }},
  };
  return all;
}

class HostExceptionTest : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override { clearRecordedCalls(); }
};

TEST_P(HostExceptionTest, TheExceptionReachesTheCallerWithTheLockFree) {
  const HostCase& hostCase = GetParam();
  FaultWorld world;
  hostCase.setUp(world);
  const std::string call = hostCase.arm(world);
  world.fileManager().clearCalls();
  world.nextFileIdBefore = world.fileManager().nextFileId;
  const Registry before = snapshot(world.storage());

  world.failing = true;
  std::string caught;
  try {
    hostCase.operation(world);
  } catch (const HostFailure& failure) {
    caught = failure.what();
  }
  world.failing = false;

  EXPECT_EQ(caught, "host failed in " + call);
  EXPECT_TRUE(world.lockIsFree());
  hostCase.after(world, before);
}

INSTANTIATE_TEST_SUITE_P(FileManagerCalls, HostExceptionTest,
                         ::testing::ValuesIn(hostCases()),
                         [](const ::testing::TestParamInfo<HostCase>& param) {
                           return std::string(param.param.name);
                         });

// A description whose every field differs from a new entry's defaults.
BitmapInfo describeFully(int bitmapId) {
  return bitmapInfo(bitmapId, kBitmapTypeGray, 640, 480, 600, 300, true);
}

// `entry` with the first `fields` fields of the description taken from
// describeFully, in the order the storage reads them.
Entry refilled(Entry entry, int fields) {
  if (fields > 0) entry.type = kBitmapTypeGray;
  if (fields > 1) entry.pixelWidth = 640;
  if (fields > 2) entry.pixelHeight = 480;
  if (fields > 3) entry.resolutionX = 600;
  if (fields > 4) entry.resolutionY = 300;
  if (fields > 5) entry.sensitive = true;
  return entry;
}

// Runs `operation` with the kth BitmapInfo call from its start throwing, for k
// = 1, 2, ... until it completes; calls `after(k, world, before)` after each
// throw. Returns how many calls threw.
int throwAtEachBitmapInfoCall(
    const std::function<void(FaultWorld&)>& setUp,
    const std::function<void(FaultWorld&)>& operation,
    const std::function<void(int, FaultWorld&, const Registry&)>& after) {
  for (int k = 1;; ++k) {
    SCOPED_TRACE("throwing BitmapInfo call " + std::to_string(k));
    if (k > 100) {
      ADD_FAILURE() << "the operation never completes";
      return k;
    }
    FaultWorld world;
    setUp(world);
    clearRecordedCalls();
    world.fileManager().clearCalls();
    const Registry before = snapshot(world.storage());
    std::string caught;
    throwOnBitmapInfoCall(k);
    try {
      operation(world);
    } catch (const std::runtime_error& failure) {
      caught = failure.what();
    }
    throwOnBitmapInfoCall(0);
    EXPECT_TRUE(world.lockIsFree());
    if (caught.empty()) return k - 1;
    EXPECT_EQ(caught.rfind("BitmapInfo call failed: ", 0), 0u) << caught;
    after(k, world, before);
  }
}

class BitmapInfoExceptionTest : public ::testing::Test {
 protected:
  void SetUp() override { clearRecordedCalls(); }
};

// getBitmapId, then the six getters of the description.
TEST_F(BitmapInfoExceptionTest,
       NewBitmapOfANewIdKeepsTheEntryItMadeBeforeTheThrow) {
  const int thrown = throwAtEachBitmapInfoCall(
      [](FaultWorld& world) {
        world.addBitmap(kOther);
        world.info = describeFully(kBitmap);
      },
      [](FaultWorld& world) { world.storagePtr->newBitmap(world.info); },
      [](int k, FaultWorld& world, const Registry& before) {
        EXPECT_TRUE(world.fileManager().calls().empty())
            << "no file is created";
        EXPECT_EQ(entryText(*entryOf(world, kOther)),
                  entryText(before.at(kOther)));
        const Entry* entry = entryOf(world, kBitmap);
        if (k == 1) {
          EXPECT_EQ(entry, nullptr) << "the id itself could not be read";
          return;
        }
        ASSERT_NE(entry, nullptr);
        Entry expected = refilled(Entry(), k - 2);
        expected.fileId = entry->fileId;  // not set yet; no value of its own
        expected.fileOpen = entry->fileOpen;
        EXPECT_EQ(entryText(*entry), entryText(expected));
      });
  EXPECT_EQ(thrown, 7);
}

TEST_F(BitmapInfoExceptionTest, NewBitmapOfARegisteredIdKeepsTheFormerFile) {
  const int thrown = throwAtEachBitmapInfoCall(
      [](FaultWorld& world) {
        addAndStorePath(world);
        world.info = describeFully(kBitmap);
      },
      [](FaultWorld& world) { world.storagePtr->newBitmap(world.info); },
      [](int k, FaultWorld& world, const Registry& before) {
        EXPECT_TRUE(world.fileManager().calls().empty())
            << "no file is created";
        const Entry* entry = entryOf(world, kBitmap);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entryText(*entry),
                  entryText(refilled(before.at(kBitmap), k < 2 ? 0 : k - 2)));
        if (k == 1) {
          expectNoReports();
        } else {
          expectReports({newBitmapExists(17)});
        }
      });
  EXPECT_EQ(thrown, 7);
}

// getBitmapId, then the nine setters.
TEST_F(BitmapInfoExceptionTest, GetBitmapInfoLeavesTheRegistryAlone) {
  const int thrown = throwAtEachBitmapInfoCall(
      [](FaultWorld& world) {
        addBoth(world);
        world.info.setBitmapId(kBitmap);
      },
      [](FaultWorld& world) { world.storagePtr->getBitmapInfo(world.info); },
      [](int, FaultWorld& world, const Registry& before) {
        unchanged(world, before);
        expectNoReports();
      });
  EXPECT_EQ(thrown, 10);
}

}  // namespace
}  // namespace zeb_test
