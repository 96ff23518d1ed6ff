// What openBitmap, openBitmapFile and closeBitmapFile report when the file
// manager cannot open the file or the bitmap is not registered, and how they
// go on afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "opening/opening_support.h"
#include "support/report_matchers.h"
#include "win32/win32_file.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using Calls = std::vector<std::string>;

constexpr char kOpenA[] = "fileOpen=1 path=A opened=1";

zeb_test::ExpectedReport cannotOpenInOpenBitmap() {
  return zeb_test::openBitmapCannotOpen(kFileId, kBitmapId);
}
zeb_test::ExpectedReport cannotOpenInOpenBitmapFile() {
  return zeb_test::openBitmapFileCannotOpen(kFileId, kBitmapId);
}

// The stream's report for a path it cannot open, with the reason the
// operating system gives for that path right now.
zeb_test::ExpectedReport streamCannotOpen(const std::string& path,
                                          const char* access) {
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << "'" << path << "' opens";
  const int reason = static_cast<int>(GetLastError());
  return zeb_test::openFailed(path, access, reason);
}

using OpeningReportsTest = OpeningTestBase;

TEST_F(OpeningReportsTest, OpenBitmapGoesOnWithTheEmptyPathTheFileLeft) {
  struct Case {
    bool read;
    bool write;
    const char* access;  // of the stream's report; nullptr: no open tried
    int mode;            // of openFile and of the stream's closeFile
  };
  const Case cases[] = {{true, false, "read", 2},
                        {false, true, "write", 0},
                        {true, true, "write", 0},
                        {false, false, nullptr, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("read=") + (c.read ? "1" : "0") +
                 " write=" + (c.write ? "1" : "0"));
    storage->closeBitmapFile(kBitmapId, 2);
    file()->openResult = false;
    file()->openPath.clear();
    forgetCalls();

    std::shared_ptr<IBitmapStream> stream =
        storage->openBitmap(kBitmapId, c.read, c.write);

    std::vector<zeb_test::ExpectedReport> expected{cannotOpenInOpenBitmap()};
    if (c.access != nullptr) expected.push_back(streamCannotOpen("", c.access));
    zeb_test::expectReports(expected);
    EXPECT_EQ(access(), "fileOpen=1 path= opened=1");
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isOpen());
    // The stream owns the file object all the same and gives it back.
    stream->close();
    EXPECT_EQ(fileManager->calls(),
              (Calls{"getFile(7)", "openFile#7(" + std::to_string(c.mode) + ")",
                     "closeFile#7(" + std::to_string(c.mode) + ")"}));
  }
}

TEST_F(OpeningReportsTest, OpenBitmapGoesOnWithAUsablePathTheFileLeft) {
  file()->openResult = false;

  std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(kBitmapId, true, false);

  zeb_test::expectReports({cannotOpenInOpenBitmap()});
  EXPECT_EQ(access(), kOpenA);
  std::string data(6, '\0');
  stream->read(&data[0], 6);
  EXPECT_EQ(data, "pixels");
  stream->close();
  zeb_test::clearRecordedCalls();

  // The path counts as stored: the next open asks the file manager nothing.
  fileManager->clearCalls();
  std::shared_ptr<IBitmapStream> again =
      storage->openBitmap(kBitmapId, true, false);
  EXPECT_EQ(again->getFileName(), pathA);
  again->close();
  EXPECT_TRUE(fileManager->calls().empty());
  zeb_test::expectNoReports();
}

TEST_F(OpeningReportsTest, OpenBitmapFileGoesOnAndReturnsWhatTheFileLeft) {
  const struct {
    const char* left;  // "A" for path A, else written as is
    const char* access;
  } cases[] = {{"A", kOpenA}, {"", "fileOpen=1 path= opened=1"}};
  ASSERT_NE(storage->openBitmap(kBitmapId, false, false), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("left '") + c.left + "'");
    const std::string left = std::string(c.left) == "A" ? pathA : c.left;
    file()->openResult = false;
    file()->openPath = left;
    forgetCalls();

    EXPECT_EQ(storage->openBitmapFile(kBitmapId, 4), left);

    zeb_test::expectReports({cannotOpenInOpenBitmapFile()});
    EXPECT_EQ(fileManager->calls(), (Calls{"getFile(7)", "openFile#7(4)"}));
    EXPECT_EQ(access(), c.access);
  }
}

TEST_F(OpeningReportsTest, TheReportShowsTheFileIdFirstAndTheBitmapIdSecond) {
  storage->bitmapRecovered("zeb_6_1_1_-5_1_1_0.rgb", 123456);
  fileManager->file(123456)->openResult = false;

  storage->openBitmap(-5, false, false)->close();
  storage->openBitmapFile(-5, 0);

  zeb_test::expectReports({zeb_test::openBitmapCannotOpen(123456, -5),
                           zeb_test::openBitmapFileCannotOpen(123456, -5)});
}

// A file manager without a file object for the id: reported as a file that
// could not be opened, and nothing to give back later.
TEST_F(OpeningReportsTest, AFileManagerWithoutTheFileObjectIsAFailedOpen) {
  fileManager->getFileReturnsEmpty = true;

  std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(kBitmapId, false, false);
  zeb_test::expectReports({cannotOpenInOpenBitmap()});
  EXPECT_EQ(access(), "fileOpen=1 path= opened=1");
  stream->close();
  EXPECT_EQ(fileManager->calls(), Calls{"getFile(7)"})
      << "close gives nothing back";
  forgetCalls();

  EXPECT_EQ(storage->openBitmapFile(kBitmapId, 0), "");
  zeb_test::expectReports({cannotOpenInOpenBitmapFile()});
  forgetCalls();

  storage->closeBitmapFile(kBitmapId, 0);
  zeb_test::expectNoReports();
  EXPECT_EQ(fileManager->calls(), Calls{"getFile(7)"});
  EXPECT_EQ(access(), "fileOpen=0 path= opened=1");
}

enum class Operation { kOpen, kOpenFile, kCloseFile };

std::ostream& operator<<(std::ostream& out, Operation operation) {
  switch (operation) {
    case Operation::kOpen:
      return out << "openBitmap";
    case Operation::kOpenFile:
      return out << "openBitmapFile";
    case Operation::kCloseFile:
      return out << "closeBitmapFile";
  }
  return out;
}

class OpeningMissingIdTest : public OpeningTestBase,
                             public ::testing::WithParamInterface<Operation> {};

TEST_P(OpeningMissingIdTest, ReportsTouchesNoEntryAndAsksNothing) {
  storage->openBitmap(kBitmapId, false, false)->close();
  const std::string before = access();
  forgetCalls();

  switch (GetParam()) {
    case Operation::kOpen: {
      const std::shared_ptr<IBitmapStream> stream =
          storage->openBitmap(99, true, true);
      // A fresh stream with no file object that opened nothing.
      ASSERT_NE(stream, nullptr);
      EXPECT_FALSE(stream->isOpen());
      stream->close();
      EXPECT_EQ(stream->getFileName(), "");
      zeb_test::expectReports(
          {zeb_test::bitmapNotFound(99), zeb_test::notOpened()});
      break;
    }
    case Operation::kOpenFile:
      EXPECT_EQ(storage->openBitmapFile(99, 0), "");
      zeb_test::expectReports({zeb_test::bitmapNotFound(99)});
      break;
    case Operation::kCloseFile:
      storage->closeBitmapFile(99, 0);
      zeb_test::expectReports({zeb_test::bitmapNotFound(99)});
      break;
  }
  EXPECT_TRUE(fileManager->calls().empty());
  EXPECT_EQ(BitmapStorageWin32Peer::ids(*storage), std::vector<int>{kBitmapId});
  EXPECT_EQ(access(), before);
}

INSTANTIATE_TEST_SUITE_P(Operations, OpeningMissingIdTest,
                         ::testing::Values(Operation::kOpen,
                                           Operation::kOpenFile,
                                           Operation::kCloseFile),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
