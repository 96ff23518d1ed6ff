// Every allocation an operation makes, made to fail in turn: the heap hook
// of test_doubles/, which replaces the global operator new in all its forms,
// fails the calling thread's Nth call once armed. For each storage and stream
// operation N runs 1, 2, ... until the operation no longer reaches its Nth
// allocation. After each failure the std::bad_alloc must have reached the
// caller, the storage lock must be free, no file handle may be left open,
// and the registry must hold what the storage promises for that failure.
// Leaks are found by LeakSanitizer when the program exits under the
// AddressSanitizer build.
//
// Linux only: on Windows the program's operator new replaces the one of the
// program alone. libstdc++-6.dll keeps its own, and the string and container
// code instantiated there (most of the storage's allocations) would never
// reach the replacement, so a run would miss most failure points while
// looking complete.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "faults/fault_world.h"
#include "heap_hook.h"
#include "recording_diagnostics.h"
#include "support/report_matchers.h"

#if !defined(_WIN32)

namespace {

thread_local long t_allocationsUntilFailure = 0;
thread_local bool t_failed = false;
thread_local bool t_failedNothrow = false;

// Whether this allocation is the one to fail.
bool failHere(bool nothrow) {
  if (t_allocationsUntilFailure <= 0 || --t_allocationsUntilFailure != 0) {
    return false;
  }
  t_failed = true;
  t_failedNothrow = nothrow;
  return true;
}

// The heap hook asks before every allocation of the program.
class AllocationFaults : public zeb_test::HeapFaults {
 public:
  bool allow(bool /*aligned*/, bool nothrow) override {
    return !failHere(nothrow);
  }
};

AllocationFaults g_allocationFaults;

}  // namespace

#endif  // !defined(_WIN32)

namespace zeb_test {
namespace {

using kest::iface::zebi::kBitmapTypeGray;

#if !defined(_WIN32)

// Arms the calling thread: its `n`th allocation from now (1: the next) fails.
void failAllocation(long n) {
  setHeapFaults(&g_allocationFaults);
  t_failed = false;
  t_failedNothrow = false;
  t_allocationsUntilFailure = n;
}

struct Outcome {
  bool failed;
  bool nothrow;
};

Outcome disarm() {
  t_allocationsUntilFailure = 0;
  return {t_failed, t_failedNothrow};
}

#endif

long g_failurePointsTried = 0;

constexpr int kMissing = 99;

struct AllocationCase {
  const char* name;
  std::function<void(FaultWorld&)> setUp;
  std::function<void(FaultWorld&)> operation;
  // After a failure; the registry as it was before the operation.
  // Unset: the registry must be unchanged.
  std::function<void(FaultWorld&, const Registry&)> afterFailure;
  // After the run that no longer reached its failing allocation.
  std::function<void(FaultWorld&, const Registry&)> afterSuccess;
};

// Names the case in GoogleTest's messages.
void PrintTo(const AllocationCase& allocationCase, std::ostream* out) {
  *out << allocationCase.name;
}

void expectEntry(FaultWorld& world, int bitmapId, const Entry& expected) {
  const Entry* entry = entryOf(world, bitmapId);
  ASSERT_NE(entry, nullptr)
      << "bitmap " << bitmapId << " is no longer registered";
  EXPECT_EQ(entryText(*entry), entryText(expected));
}

void expectDescription(const Entry& entry, int width) {
  EXPECT_EQ(entry.type, kBitmapTypeGray);
  EXPECT_EQ(entry.pixelWidth, width);
  EXPECT_EQ(entry.pixelHeight, 2);
  EXPECT_EQ(entry.resolutionX, 300);
  EXPECT_EQ(entry.resolutionY, 150);
  EXPECT_FALSE(entry.sensitive);
}

void expectFindIdReport(int bitmapId) {
  expectReports({bitmapNotFound(bitmapId)});
}

// Bitmap 17's file object refuses to open.
void addWithAFileThatCannotOpen(FaultWorld& world) {
  addBoth(world);
  world.fileManager().file(world.fileIdOf(kBitmap))->openResult = false;
}

void openFileForTheHost(FaultWorld& world) {
  world.text = world.storagePtr->openBitmapFile(kBitmap, 7);
}

// After a failed openBitmapFile the entry is as before, or marked open with
// the path the file manager gave.
void fileOpenFailed(FaultWorld& world, const Registry& before) {
  Entry expected = before.at(kBitmap);
  const Entry* entry = entryOf(world, kBitmap);
  ASSERT_NE(entry, nullptr);
  if (entry->fileOpen) {
    expected.fileOpen = true;
    expected.filePath = world.pathOf(kBitmap);
  }
  EXPECT_EQ(entryText(*entry), entryText(expected));
}

// After a failed open through the file manager the entry is as before, or
// marked open with the path the file manager gave; never marked open with
// another path. No handle on the file may be left behind.
void streamOpenFailed(FaultWorld& world, const Registry& before) {
  EXPECT_EQ(world.stream, nullptr);
  Entry expected = before.at(kBitmap);
  const Entry* entry = entryOf(world, kBitmap);
  ASSERT_NE(entry, nullptr);
  if (entry->fileOpen != expected.fileOpen) {
    expected.fileOpen = true;
    expected.filePath = world.pathOf(kBitmap);
  }
  expected.opened = entry->opened;  // set once the stream is open
  EXPECT_EQ(entryText(*entry), entryText(expected));
  expectEntry(world, kOther, before.at(kOther));
  expectNoHandleOpen(world.pathOf(kBitmap));
}

void openWorked(FaultWorld& world, const Registry& before, bool read,
                bool write) {
  ASSERT_NE(world.stream, nullptr);
  EXPECT_TRUE(world.stream->isOpen());
  EXPECT_EQ(world.stream->getFileName(), world.pathOf(kBitmap));
  Entry expected = before.at(kBitmap);
  expected.fileOpen = true;
  expected.filePath = world.pathOf(kBitmap);
  expected.opened = true;
  expectEntry(world, kBitmap, expected);
  if (read) {
    std::string data(sizeof kContents - 1, '\0');
    world.stream->read(&data[0], static_cast<int>(data.size()));
    EXPECT_EQ(data, kContents);
  }
  world.stream->close();
  expectNoHandleOpen(world.pathOf(kBitmap));
  if (!read && !write) {
    EXPECT_EQ(world.stream->getFileName(), world.pathOf(kBitmap))
        << "a stream opened with neither flag keeps its name";
  }
}

AllocationCase openThroughFileManager(const char* name, bool read, bool write) {
  return {name, addBoth,
          [read, write](FaultWorld& world) {
            world.stream = world.storagePtr->openBitmap(kBitmap, read, write);
          },
          streamOpenFailed,
          [read, write](FaultWorld& world, const Registry& before) {
            openWorked(world, before, read, write);
            EXPECT_TRUE(world.called("openFile#"));
          }};
}

// A stream on bitmap 17, opened before the operation under test.
std::function<void(FaultWorld&)> withStream(bool read, bool write) {
  return [read, write](FaultWorld& world) {
    addBoth(world);
    world.stream = world.storagePtr->openBitmap(kBitmap, read, write);
  };
}

// A stream that failed one of its operations still closes, gives its file
// object back and leaves no handle.
void streamStillCloses(FaultWorld& world, const Registry& before) {
  expectRegistry(world.storage(), before);
  world.fileManager().clearCalls();
  world.stream->close();
  EXPECT_TRUE(world.called("closeFile#"));
  EXPECT_EQ(readWholeFile(world.pathOf(kBitmap)), kContents);
  expectNoHandleOpen(world.pathOf(kBitmap));
}

// Making a storage.
std::vector<AllocationCase> lifetimeCases() {
  return {
      {"GetStorage", nullptr,
       [](FaultWorld& world) {
         world.otherStorage =
             IBitmapStorage::GetStorage(world.sharedFileManager());
       },
       [](FaultWorld& world, const Registry&) {
         EXPECT_EQ(world.otherStorage, nullptr);
         EXPECT_EQ(world.sharedFileManager().use_count(), 2)
             << "nothing may keep the file manager";
       },
       [](FaultWorld& world, const Registry&) {
         ASSERT_NE(world.otherStorage, nullptr);
         EXPECT_EQ(world.sharedFileManager().use_count(), 3);
       }},
  };
}

void recoverTheName(FaultWorld& world) {
  world.storagePtr->bitmapRecovered(world.text, 42);
}

// Bitmap 17 as recovered from nameOf(kBitmap, 640) as file 42.
Entry recoveredEntry() {
  Entry entry;
  entry.fileId = 42;
  entry.opened = true;
  entry.type = kBitmapTypeGray;
  entry.pixelWidth = 640;
  entry.pixelHeight = 2;
  entry.resolutionX = 300;
  entry.resolutionY = 150;
  return entry;
}

// Registering bitmaps: anew, again, and from a name found in the store.
std::vector<AllocationCase> registeringCases() {
  return {
      {"NewBitmapOfANewId",
       [](FaultWorld& world) {
         world.addBitmap(kOther);
         world.info = describe(kBitmap, 640);
       },
       [](FaultWorld& world) { world.storagePtr->newBitmap(world.info); },
       [](FaultWorld& world, const Registry& before) {
         expectEntry(world, kOther, before.at(kOther));
         const Entry* entry = entryOf(world, kBitmap);
         if (world.called("createFile(")) {
           ASSERT_NE(entry, nullptr)
               << "the entry made before createFile stays registered";
         }
         if (entry == nullptr) return;
         EXPECT_LT(entry->fileId, world.nextFileIdBefore)
             << "the entry must not hold the new file's id";
         EXPECT_FALSE(entry->fileOpen);
         EXPECT_TRUE(entry->filePath.empty());
         EXPECT_FALSE(entry->opened);
         if (world.called("createFile(")) expectDescription(*entry, 640);
       },
       [](FaultWorld& world, const Registry& before) {
         expectEntry(world, kOther, before.at(kOther));
         const Entry* entry = entryOf(world, kBitmap);
         ASSERT_NE(entry, nullptr);
         expectDescription(*entry, 640);
         EXPECT_EQ(entry->fileId, world.nextFileIdBefore);
         EXPECT_FALSE(entry->fileOpen);
         EXPECT_EQ(world.fileManager().calls(),
                   std::vector<std::string>{"createFile(0," +
                                            nameOf(kBitmap, 640) + ")"});
         expectNoReports();
       }},

      {"NewBitmapOfARegisteredId",
       [](FaultWorld& world) {
         addAndStorePath(world);
         world.info = describe(kBitmap, 640);
       },
       [](FaultWorld& world) { world.storagePtr->newBitmap(world.info); },
       [](FaultWorld& world, const Registry& before) {
         const Entry* entry = entryOf(world, kBitmap);
         ASSERT_NE(entry, nullptr);
         const Entry& old = before.at(kBitmap);
         EXPECT_EQ(entry->fileId, old.fileId)
             << "the new file's id must not be kept";
         EXPECT_EQ(entry->fileOpen, old.fileOpen);
         EXPECT_EQ(entry->filePath, old.filePath);
         EXPECT_EQ(entry->opened, old.opened);
         if (world.called("createFile(")) expectDescription(*entry, 640);
       },
       [](FaultWorld& world, const Registry& before) {
         Entry expected = before.at(kBitmap);
         expected.pixelWidth = 640;
         expected.fileId = world.nextFileIdBefore;
         expected.fileOpen = false;
         expectEntry(world, kBitmap, expected);
         expectReports({newBitmapExists(17)});
       }},

      {"BitmapRecoveredOfANewId",
       [](FaultWorld& world) {
         world.addBitmap(kOther);
         world.text = nameOf(kBitmap, 640);
       },
       recoverTheName, nullptr,
       [](FaultWorld& world, const Registry&) {
         expectEntry(world, kBitmap, recoveredEntry());
         EXPECT_TRUE(world.fileManager().calls().empty());
         expectNoReports();
       }},

      {"BitmapRecoveredOfARegisteredId",
       [](FaultWorld& world) {
         addAndStorePath(world);
         world.text = nameOf(kBitmap, 640);
       },
       recoverTheName, nullptr,
       [](FaultWorld& world, const Registry&) {
         // Replaced whole: the stored path is forgotten.
         expectEntry(world, kBitmap, recoveredEntry());
         expectReports({recoveredExists(17)});
       }},

      {"BitmapRecoveredOfARefusedName",
       [](FaultWorld& world) {
         addBoth(world);
         world.text = "zeb_3.txt";
       },
       recoverTheName, nullptr,
       [](FaultWorld& world, const Registry& before) {
         expectRegistry(world.storage(), before);
       }},
  };
}

// Reading what the registry holds.
std::vector<AllocationCase> lookupCases() {
  return {
      {"GetBitmapType", addBoth,
       [](FaultWorld& world) {
         world.number = world.storagePtr->getBitmapType(kBitmap);
       },
       nullptr,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.number, kBitmapTypeGray);
         expectRegistry(world.storage(), before);
       }},

      {"GetBitmapTypeOfAMissingId", addBoth,
       [](FaultWorld& world) { world.storagePtr->getBitmapType(kMissing); },
       nullptr,
       [](FaultWorld&, const Registry&) { expectFindIdReport(kMissing); }},

      {"GetBitmapInfo",
       [](FaultWorld& world) {
         addBoth(world);
         world.info.setBitmapId(kBitmap);
       },
       [](FaultWorld& world) { world.storagePtr->getBitmapInfo(world.info); },
       nullptr,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.info.getPixelWidth(), 4);
         EXPECT_EQ(world.info.getResolutionY(), 150);
         expectRegistry(world.storage(), before);
       }},

      {"GetBitmapInfoOfAMissingId",
       [](FaultWorld& world) {
         addBoth(world);
         world.info.setBitmapId(kMissing);
       },
       [](FaultWorld& world) { world.storagePtr->getBitmapInfo(world.info); },
       nullptr,
       [](FaultWorld&, const Registry&) { expectFindIdReport(kMissing); }},

      {"IdFromName",
       [](FaultWorld& world) {
         addBoth(world);
         world.text = nameOf(kBitmap);
       },
       [](FaultWorld& world) {
         world.number = world.storagePtr->idFromName(world.text);
       },
       nullptr,
       [](FaultWorld& world, const Registry&) {
         EXPECT_EQ(world.number, kBitmap);
       }},
  };
}

// Removing bitmaps, one or many.
std::vector<AllocationCase> removingCases() {
  return {
      {"RemoveBitmap", addBoth,
       [](FaultWorld& world) { world.storagePtr->removeBitmap(kBitmap); },
       // deleteFile comes before the erase: whatever failed, the entry stays.
       nullptr,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(entryOf(world, kBitmap), nullptr);
         expectEntry(world, kOther, before.at(kOther));
         EXPECT_EQ(world.fileManager().calls(),
                   std::vector<std::string>{
                       "deleteFile(" +
                       std::to_string(before.at(kBitmap).fileId) + ")"});
       }},

      {"RemoveBitmapOfAMissingId", addBoth,
       [](FaultWorld& world) { world.storagePtr->removeBitmap(kMissing); },
       nullptr,
       [](FaultWorld& world, const Registry&) {
         expectFindIdReport(kMissing);
         EXPECT_TRUE(world.fileManager().calls().empty());
       }},

      {"RemoveBitmaps",
       [](FaultWorld& world) {
         for (const int id : {kOther, 21, 22, 23}) world.addBitmap(id);
       },
       // A missing id between them, and the first one again at the end.
       [](FaultWorld& world) {
         world.storagePtr->removeBitmaps({21, kMissing, 22, 23, 21});
       },
       [](FaultWorld& world, const Registry& before) {
         expectEntry(world, kOther, before.at(kOther));
         // The entries erased so far stay erased: the listed ids that are gone
         // are the first ones of the list.
         bool erasing = true;
         for (const int id : {21, 22, 23}) {
           const Entry* entry = entryOf(world, id);
           if (entry != nullptr) {
             erasing = false;
             EXPECT_EQ(entryText(*entry), entryText(before.at(id)));
           } else {
             EXPECT_TRUE(erasing)
                 << "bitmap " << id
                 << " is gone while one listed before it stays";
           }
         }
         if (world.called("deleteFiles(")) {
           EXPECT_TRUE(erasing) << "deleteFiles comes after every erase";
         }
       },
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(BitmapStorageWin32Peer::ids(world.storage()),
                   std::vector<int>{kOther});
         EXPECT_EQ(world.fileManager().calls(),
                   std::vector<std::string>{
                       "deleteFiles(" + std::to_string(before.at(21).fileId) +
                       "," + std::to_string(before.at(22).fileId) + "," +
                       std::to_string(before.at(23).fileId) + ")"});
         expectReports({bitmapNotFound(99), bitmapNotFound(21)});
       }},

      {"RemoveBitmapsOfAnEmptyList", addBoth,
       [](FaultWorld& world) { world.storagePtr->removeBitmaps({}); }, nullptr,
       [](FaultWorld& world, const Registry& before) {
         expectRegistry(world.storage(), before);
         EXPECT_EQ(world.fileManager().calls(),
                   std::vector<std::string>{"deleteFiles()"});
       }},
  };
}

// Opening a bitmap as a stream, through the file manager or on the stored
// path.
std::vector<AllocationCase> openingCases() {
  return {
      openThroughFileManager("OpenBitmapToWrite", false, true),

      openThroughFileManager("OpenBitmapToRead", true, false),

      openThroughFileManager("OpenBitmapToReadAndWrite", true, true),

      openThroughFileManager("OpenBitmapWithNeitherFlag", false, false),

      {"OpenBitmapOnTheStoredPath", addAndStorePath,
       [](FaultWorld& world) {
         world.stream = world.storagePtr->openBitmap(kBitmap, true, false);
       },
       streamOpenFailed,
       [](FaultWorld& world, const Registry& before) {
         openWorked(world, before, true, false);
         EXPECT_TRUE(world.fileManager().calls().empty());
       }},

      {"OpenBitmapWhenTheFileManagerCannotOpen", addWithAFileThatCannotOpen,
       [](FaultWorld& world) {
         world.stream = world.storagePtr->openBitmap(kBitmap, false, true);
       },
       streamOpenFailed,
       [](FaultWorld& world, const Registry& before) {
         openWorked(world, before, false, true);
         expectReports(
             {openBitmapCannotOpen(before.at(kBitmap).fileId, kBitmap)});
       }},

      {"OpenBitmapOfAMissingId", addBoth,
       [](FaultWorld& world) {
         world.stream = world.storagePtr->openBitmap(kMissing, true, false);
       },
       nullptr,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_NE(world.stream, nullptr);
         expectRegistry(world.storage(), before);
         expectFindIdReport(kMissing);
       }},
  };
}

// Opening and closing a bitmap's file for the host.
std::vector<AllocationCase> fileCases() {
  return {
      {"OpenBitmapFile", addBoth, openFileForTheHost, fileOpenFailed,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.text, world.pathOf(kBitmap));
         Entry expected = before.at(kBitmap);
         expected.fileOpen = true;
         expected.filePath = world.pathOf(kBitmap);
         expectEntry(world, kBitmap, expected);
       }},

      {"OpenBitmapFileWhenTheFileManagerCannotOpen", addWithAFileThatCannotOpen,
       openFileForTheHost, fileOpenFailed,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.text, world.pathOf(kBitmap));
         expectReports(
             {openBitmapFileCannotOpen(before.at(kBitmap).fileId, kBitmap)});
       }},

      {"CloseBitmapFile", addAndStorePath,
       [](FaultWorld& world) { world.storagePtr->closeBitmapFile(kBitmap, 2); },
       nullptr,
       [](FaultWorld& world, const Registry& before) {
         Entry expected = before.at(kBitmap);
         expected.fileOpen = false;
         expected.filePath.clear();
         expectEntry(world, kBitmap, expected);
         EXPECT_TRUE(world.called("closeFile#" +
                                  std::to_string(expected.fileId) + "(2)"));
       }},
  };
}

// size() of the 16 bytes of bitmap 17: through the handle of a stream
// opened for reading, or by name for one opened with neither flag.
AllocationCase streamSize(const char* name, bool read) {
  return {name, withStream(read, false),
          [](FaultWorld& world) { world.number = world.stream->size(); },
          streamStillCloses,
          [](FaultWorld& world, const Registry& before) {
            EXPECT_EQ(world.number, 16);
            streamStillCloses(world, before);
          }};
}

// Each operation on a stream that openBitmap made.
std::vector<AllocationCase> streamCases() {
  return {
      {"StreamWrite", withStream(true, true),
       [](FaultWorld& world) { world.stream->write("ABCD", 4); }, nullptr,
       [](FaultWorld& world, const Registry&) {
         world.stream->close();
         EXPECT_EQ(readWholeFile(world.pathOf(kBitmap)), "ABCD456789abcdef");
       }},

      {"StreamWriteThatFails", withStream(true, false),
       [](FaultWorld& world) { world.stream->write("ABCD", 4); },
       streamStillCloses,
       [](FaultWorld& world, const Registry& before) {
         const std::vector<Report> reports = recordedReports();
         ASSERT_EQ(reports.size(), 1u);
         EXPECT_EQ(reports[0].line, 72);
         streamStillCloses(world, before);
       }},

      {"StreamRead",
       [](FaultWorld& world) {
         withStream(true, false)(world);
         world.text.assign(sizeof kContents - 1, '\0');
       },
       [](FaultWorld& world) {
         world.stream->read(&world.text[0],
                            static_cast<int>(world.text.size()));
       },
       streamStillCloses,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.text, kContents);
         expectNoReports();
         streamStillCloses(world, before);
       }},

      {"StreamReadPastTheEnd", withStream(true, false),
       [](FaultWorld& world) {
         char buffer[64];
         world.stream->read(buffer, sizeof buffer);
       },
       streamStillCloses,
       [](FaultWorld& world, const Registry& before) {
         const std::vector<Report> reports = recordedReports();
         ASSERT_EQ(reports.size(), 1u);
         EXPECT_EQ(reports[0].line, 65);
         streamStillCloses(world, before);
       }},

      {"StreamSeek", withStream(true, false),
       [](FaultWorld& world) { world.stream->seek(4); }, streamStillCloses,
       [](FaultWorld& world, const Registry& before) {
         expectNoReports();
         streamStillCloses(world, before);
       }},

      {"StreamSeekToANegativePosition", withStream(true, false),
       [](FaultWorld& world) { world.stream->seek(-5); }, streamStillCloses,
       [](FaultWorld& world, const Registry& before) {
         expectReports({seekFailed(), incorrectPointer()});
         streamStillCloses(world, before);
       }},

      streamSize("StreamSizeOfAnOpenHandle", true),
      streamSize("StreamSizeByName", false),

      {"StreamSizeByNameOfAMissingFile",
       [](FaultWorld& world) {
         withStream(false, false)(world);
         const std::string moved = world.pathOf(kBitmap) + ".moved";
         ASSERT_EQ(std::rename(world.pathOf(kBitmap).c_str(), moved.c_str()),
                   0);
       },
       [](FaultWorld& world) { world.number = world.stream->size(); },
       [](FaultWorld& world, const Registry& before) {
         expectRegistry(world.storage(), before);
       },
       [](FaultWorld& world, const Registry& before) {
         expectReports({attributesFailed()});
         expectRegistry(world.storage(), before);
       }},

      {"StreamClose", withStream(true, true),
       [](FaultWorld& world) { world.stream->close(); },
       // The handle is closed before the file object hears of it.
       [](FaultWorld& world, const Registry& before) {
         expectRegistry(world.storage(), before);
         EXPECT_FALSE(world.stream->isOpen());
         expectNoHandleOpen(world.pathOf(kBitmap));
       },
       [](FaultWorld& world, const Registry& before) {
         EXPECT_FALSE(world.stream->isOpen());
         EXPECT_TRUE(world.called(
             "closeFile#" + std::to_string(before.at(kBitmap).fileId) + "(0)"));
         expectNoHandleOpen(world.pathOf(kBitmap));
       }},

      {"StreamIsOpen", withStream(true, false),
       [](FaultWorld& world) { world.number = world.stream->isOpen(); },
       streamStillCloses,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.number, 1);
         streamStillCloses(world, before);
       }},

      {"StreamGetFileName", withStream(true, false),
       [](FaultWorld& world) { world.text = world.stream->getFileName(); },
       streamStillCloses,
       [](FaultWorld& world, const Registry& before) {
         EXPECT_EQ(world.text, world.pathOf(kBitmap));
         streamStillCloses(world, before);
       }},

      {"StreamGetFileNameWhenClosed",
       [](FaultWorld& world) {
         withStream(true, false)(world);
         world.stream->close();
       },
       [](FaultWorld& world) { world.text = world.stream->getFileName(); },
       nullptr,
       [](FaultWorld& world, const Registry&) {
         EXPECT_EQ(world.text, "");
         expectReports({notOpened()});
       }},
  };
}

// Every operation of the storage and its streams, in the order a host meets
// them.
const std::vector<AllocationCase>& cases() {
  static const std::vector<AllocationCase> all = [] {
    std::vector<AllocationCase> every;
    for (std::vector<AllocationCase> (*group)() :
         {lifetimeCases, registeringCases, lookupCases, removingCases,
          openingCases, fileCases, streamCases}) {
      for (AllocationCase& allocationCase : group()) {
        every.push_back(std::move(allocationCase));
      }
    }
    return every;
  }();
  return all;
}

class AllocationFailureTest : public ::testing::TestWithParam<AllocationCase> {
};

TEST_P(AllocationFailureTest,
       EachFailingAllocationReachesTheCallerAndLeavesAConsistentStorage) {
#if defined(_WIN32)
  GTEST_SKIP() << "operator new cannot be replaced for libstdc++-6.dll, which "
                  "makes most of the storage's allocations";
#else
  const AllocationCase& testCase = GetParam();
  constexpr long kMostAllocations = 100000;
  long points = 0;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, kMostAllocations) << "the operation never completes";
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    FaultWorld world;
    if (testCase.setUp) testCase.setUp(world);
    clearRecordedCalls();
    world.fileManager().clearCalls();
    world.nextFileIdBefore = world.fileManager().nextFileId;
    const Registry before = snapshot(world.storage());

    bool threw = false;
    failAllocation(n);
    try {
      testCase.operation(world);
    } catch (const std::bad_alloc&) {
      threw = true;
    } catch (...) {
      disarm();
      FAIL() << "an exception other than std::bad_alloc reached the caller";
    }
    const Outcome outcome = disarm();

    EXPECT_TRUE(world.lockIsFree());
    if (!outcome.failed) {
      EXPECT_FALSE(threw);
      if (testCase.afterSuccess) testCase.afterSuccess(world, before);
      break;
    }
    ++points;
    if (!threw) {
      // Only a nothrow allocation may fail without an exception: its caller
      // handles the null it returns and the operation completes.
      EXPECT_TRUE(outcome.nothrow) << "a std::bad_alloc was swallowed";
      continue;
    }
    if (testCase.afterFailure) {
      testCase.afterFailure(world, before);
    } else {
      expectRegistry(world.storage(), before);
    }
    if (HasFailure()) break;  // one failing point is enough to read
  }
  g_failurePointsTried += points;
  std::cout << testCase.name << ": " << points
            << " allocation failure points\n";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    AllOperations, AllocationFailureTest, ::testing::ValuesIn(cases()),
    [](const ::testing::TestParamInfo<AllocationCase>& param) {
      return std::string(param.param.name);
    });

// The total over every case that ran in this process.
class FailurePointTotal : public ::testing::Environment {
 public:
  void TearDown() override {
    std::cout << "allocation failure points tried: " << g_failurePointsTried
              << std::endl;
  }
};

const ::testing::Environment* const kTotal =
    ::testing::AddGlobalTestEnvironment(new FailurePointTotal);

}  // namespace
}  // namespace zeb_test
