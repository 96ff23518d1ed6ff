// Opening a stream (access, sharing, failures) and closing it again: the
// file object given back once, the handle released, a failing close.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "doubles/recording_file_manager.h"
#include "recording_diagnostics.h"
#include "support/report_matchers.h"
#include "stream/bitmap_stream_peer.h"
#include "stream/stream_test_util.h"
#include "zeb_stream_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using zeb_test::CallLog;
using zeb_test::RecordingFile;

constexpr char kContents[] = "0123456789";

// Gives each test a scratch directory, an empty list of reports, and a file object that writes its
// calls to a log the test can read.
class StreamOpenTest : public ::testing::Test {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }

  zeb_test::ScratchDirectory dir_{"zeb-stream"};
  // Must stay declared before file_, whose initializer passes it on: members are initialized in
  // the order of their declaration.
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  // The 7 comes back in the log as "closeFile#7". The fixture keeps this one reference, so a use
  // count of 1 means that no stream holds the file object any more.
  std::shared_ptr<RecordingFile> file_ =
      std::make_shared<RecordingFile>(7, log_);
};

// One combination of the two access flags, with what reading, writing and closing must then do.
struct AccessCase {
  const char* name;
  bool read;
  bool write;
  // The table expects 0 whenever write access was asked for and 2 otherwise, even when there was
  // no handle.
  int mode;  // what closeFile is given
  // 0 when the call goes through, else the error it is reported with.
  int readError;
  int writeError;
  const char* contentsAfter;  // after reading 4 bytes, then writing "ab"
  // True only in the row with neither flag: close has no handle to release there, and the stream
  // still counts as open.
  bool isOpenAfterClose;
};

void PrintTo(const AccessCase& access, std::ostream* out) {
  *out << access.name;
}

// The contents show where the write landed. In the Both row the read moves the position to 4,
// giving "0123ab6789"; in the Write row the read is refused, the position stays 0, and the result
// is "ab23456789".
const AccessCase kAccesses[] = {
    // No handle at all: the null handle reaches the calls.
    {"Neither", false, false, 2, stream_test::kErrorInvalidHandle,
     stream_test::kErrorInvalidHandle, "0123456789", true},
    {"Read", true, false, 2, 0, stream_test::kErrorAccessDenied, "0123456789",
     false},
    {"Write", false, true, 0, stream_test::kErrorAccessDenied, 0, "ab23456789",
     false},
    {"Both", true, true, 0, 0, 0, "0123ab6789", false},
};

class StreamAccessTest : public StreamOpenTest,
                         public ::testing::WithParamInterface<AccessCase> {};

// Reads first and writes second on the same stream, since the expected contents depend on the
// position the read leaves. Reports are cleared between the steps so that each is judged alone.
TEST_P(StreamAccessTest, OpensForTheAccessAskedAndClosesWithItsMode) {
  const AccessCase& access = GetParam();
  const std::string path = dir_.makeFile("data.gray", kContents);
  BitmapStreamWin32 stream(file_);
  stream.open(path, access.read, access.write);
  zeb_test::expectNoReports();
  EXPECT_TRUE(log_->calls().empty()) << "open leaves the file object alone";

  char buffer[4] = {};
  stream.read(buffer, 4);
  if (access.readError == 0) {
    zeb_test::expectNoReports();
    EXPECT_EQ(std::string(buffer, 4), "0123");
  } else {
    zeb_test::expectReports({stream_test::readFailed(4, access.readError)});
  }

  zeb_test::clearRecordedCalls();
  stream.write("ab", 2);
  if (access.writeError == 0) {
    zeb_test::expectNoReports();
  } else {
    zeb_test::expectReports(
        {stream_test::writeFailed(2, 0, 0, access.writeError)});
  }

  zeb_test::clearRecordedCalls();
  stream.close();
  zeb_test::expectNoReports();
  // Comparing the whole log also proves that the read and the write went past the file object
  // without calling it.
  EXPECT_EQ(log_->calls(),
            std::vector<std::string>{"closeFile#7(" +
                                     std::to_string(access.mode) + ")"});
  EXPECT_EQ(file_.use_count(), 1) << "close drops the stream's reference";
  EXPECT_EQ(stream.isOpen(), access.isOpenAfterClose);
  EXPECT_EQ(stream_test::readWholeFile(path), access.contentsAfter);
}

INSTANTIATE_TEST_SUITE_P(Accesses, StreamAccessTest,
                         ::testing::ValuesIn(kAccesses),
                         stream_test::CaseName());

// Two opens of one file, in this order and without closing the first in between.
struct SharingCase {
  const char* name;
  bool firstRead;
  bool firstWrite;
  bool secondRead;
  bool secondWrite;
  // An open that asks for both kinds of access is named "write" in its report, as the
  // ReaderThenReaderWriter row shows.
  const char* refusedAs;  // the second open's access word, or nullptr
};

void PrintTo(const SharingCase& sharing, std::ostream* out) {
  *out << sharing.name;
}

// Further readers only: a writer keeps everyone out, and nobody writes
// beside a reader.
const SharingCase kSharings[] = {
    {"ReaderThenReader", true, false, true, false, nullptr},
    {"ReaderThenWriter", true, false, false, true, "write"},
    {"ReaderThenReaderWriter", true, false, true, true, "write"},
    {"WriterThenReader", false, true, true, false, "read"},
    {"WriterThenWriter", false, true, false, true, "write"},
    {"ReaderWriterThenReader", true, true, true, false, "read"},
    {"WriterThenNamed", false, true, false, false, nullptr},
};

class StreamSharingTest : public StreamOpenTest,
                          public ::testing::WithParamInterface<SharingCase> {};

// The second stream opens while the first still holds the file, and after both are closed the same
// open is tried again. The retry shows that a refusal came from the sharing alone and not from the
// file or the flags.
TEST_P(StreamSharingTest, AdmitsFurtherReadersOnly) {
  const SharingCase& sharing = GetParam();
  const std::string path = dir_.makeFile("shared.gray", kContents);
  BitmapStreamWin32 first;
  first.open(path, sharing.firstRead, sharing.firstWrite);
  zeb_test::expectNoReports();

  BitmapStreamWin32 second;
  second.open(path, sharing.secondRead, sharing.secondWrite);
  if (sharing.refusedAs != nullptr) {
    zeb_test::expectReports({stream_test::openFailed(
        path, sharing.refusedAs, stream_test::kErrorSharingViolation)});
  } else {
    zeb_test::expectNoReports();
  }
  // Holds for the refused rows too, so isOpen does not tell whether an open obtained a usable
  // handle.
  EXPECT_TRUE(second.isOpen());

  // Each stream reads from its own position.
  zeb_test::clearRecordedCalls();
  char buffer[3] = {};
  if (sharing.firstRead) {
    first.read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
  }
  // Leaves out a second stream that was refused or never asked to read; its read would be reported
  // and fail the check that follows.
  if (sharing.secondRead && sharing.refusedAs == nullptr) {
    second.read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
  }
  zeb_test::expectNoReports();

  // Once the first lets go, the refused open goes through.
  first.close();
  second.close();
  BitmapStreamWin32 retry;
  retry.open(path, sharing.secondRead, sharing.secondWrite);
  // Nothing has been cleared since the reads, so this covers both closes as well, including that
  // of a refused stream.
  zeb_test::expectNoReports();
  retry.close();
}

INSTANTIATE_TEST_SUITE_P(Orders, StreamSharingTest,
                         ::testing::ValuesIn(kSharings),
                         stream_test::CaseName());

// One open that must fail, with the access word and the error code its report must carry.
struct FailedOpenCase {
  const char* name;
  const char* relativePath;
  // Also the expected answer to whether the path exists after the failed open.
  bool isFolder;  // the path is made a folder first
  bool read;
  bool write;
  const char* access;
  int reason;
};

void PrintTo(const FailedOpenCase& open, std::ostream* out) {
  *out << open.name;
}

// A missing file and a missing folder before it are told apart by their codes: file not found for
// the first, path not found for the second. Asking for both kinds of access is again reported as
// "write".
const FailedOpenCase kFailedOpens[] = {
    {"MissingFileForReading", "missing.gray", false, true, false, "read",
     stream_test::kErrorFileNotFound},
    {"MissingFileForWriting", "missing.gray", false, false, true, "write",
     stream_test::kErrorFileNotFound},
    {"MissingFileForBoth", "missing.gray", false, true, true, "write",
     stream_test::kErrorFileNotFound},
    {"MissingFolderOnTheWay", "no_folder/missing.gray", false, true, false,
     "read", stream_test::kErrorPathNotFound},
    {"AFolder", "folder", true, true, false, "read",
     stream_test::kErrorAccessDenied},
    // The path reaches the report as a value, never as its format.
    {"PercentSignsInThePath", "missing_%d_%s.gray", false, false, true, "write",
     stream_test::kErrorFileNotFound},
};

class StreamFailedOpenTest
    : public StreamOpenTest,
      public ::testing::WithParamInterface<FailedOpenCase> {};

TEST_P(StreamFailedOpenTest, IsReportedWithPathAccessAndReason) {
  const FailedOpenCase& open = GetParam();
  const std::string path = dir_.pathOf(open.relativePath);
  // The folder has to exist before the open, or the case would fail with file not found instead of
  // access denied.
  if (open.isFolder) {
    ASSERT_TRUE(std::filesystem::create_directory(path));
  }
  BitmapStreamWin32 stream;
  stream.open(path, open.read, open.write);
  zeb_test::expectReports(
      {stream_test::openFailed(path, open.access, open.reason)});
  // In the folder row the folder is still there; in the other rows the path must still be absent,
  // so a failed open for writing created nothing.
  EXPECT_EQ(std::filesystem::exists(path), open.isFolder)
      << "the stream only opens files that exist";
  stream.close();
}

INSTANTIATE_TEST_SUITE_P(Paths, StreamFailedOpenTest,
                         ::testing::ValuesIn(kFailedOpens),
                         stream_test::CaseName());

// A Named stream keeps its name through close, so only the emptied file
// object can stop a second closeFile.
TEST_F(StreamOpenTest, ASecondCloseCallsTheFileObjectNoMore) {
  const std::string path = dir_.makeFile("data.gray", kContents);
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "opened for reading" : "opened with neither flag");
    // Both passes log under the number 7 in the same log, so the entry of the first pass would
    // otherwise be counted in the second.
    log_->clear();
    auto file = std::make_shared<RecordingFile>(7, log_);
    BitmapStreamWin32 stream(file);
    stream.open(path, read, false);
    stream.close();
    stream.close();
    zeb_test::expectNoReports();
    // Two closes leave one entry, with mode 2 in both passes because neither asks for write
    // access.
    EXPECT_EQ(log_->calls(), std::vector<std::string>{"closeFile#7(2)"});
    EXPECT_EQ(file.use_count(), 1);
  }
}

TEST_F(StreamOpenTest, CloseWithoutAFileObjectReleasesTheHandle) {
  const std::string path = dir_.makeFile("data.gray", kContents);
  BitmapStreamWin32 stream;
  stream.open(path, false, true);
  stream.close();
  EXPECT_FALSE(stream.isOpen());
  EXPECT_EQ(BitmapStreamWin32Peer::handle(stream), nullptr);

  // A writer admits no one beside it, so this open goes through only if the system really got the
  // first handle back; a null field in the stream would not prove that.
  BitmapStreamWin32 writer;
  writer.open(path, false, true);
  zeb_test::expectNoReports();
  writer.close();
}

TEST_F(StreamOpenTest, DestructionNeitherClosesTheHandleNorGivesTheFileBack) {
  const std::string path = dir_.makeFile("data.gray", kContents);
  auto concrete = std::make_shared<BitmapStreamWin32>(file_);
  concrete->open(path, false, true);
  // Copied out now, because nothing can reach the handle once the stream is gone.
  const HANDLE handle = BitmapStreamWin32Peer::handle(*concrete);
  // Moving leaves concrete empty, so stream is the sole owner and its reset really destroys the
  // object. The count of 2 below is the fixture's reference and the stream's.
  std::shared_ptr<IBitmapStream> stream = std::move(concrete);
  EXPECT_EQ(file_.use_count(), 2);
  stream.reset();
  EXPECT_TRUE(log_->calls().empty());
  EXPECT_EQ(file_.use_count(), 1) << "the stream's reference is dropped";

  // The handle still holds the file, and is still there to be closed.
  BitmapStreamWin32 writer;
  writer.open(path, false, true);
  zeb_test::expectReports({stream_test::openFailed(
      path, "write", stream_test::kErrorSharingViolation)});
  writer.close();
  // Succeeds only if destruction left the handle valid, and releases it, which is now up to the
  // test.
  EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(StreamOpenTest, AFailingCloseHandleStillClosesTheStream) {
  const std::string path = dir_.makeFile("data.gray", kContents);
  BitmapStreamWin32 stream(file_);
  stream.open(path, true, true);
  const HANDLE handle = BitmapStreamWin32Peer::handle(stream);
  // Rules out both values that stand for no handle, with which the CloseHandle below would fail
  // for another reason.
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  zeb_test::expectNoReports();

  // Closed behind the stream's back, so the stream's own close fails.
  ASSERT_TRUE(CloseHandle(handle));
  stream.close();
  zeb_test::expectReports({stream_test::closeFailed()});
  // The field is cleared although the release failed. Windows reuses handle values, so a stale one
  // could later name some other object.
  EXPECT_EQ(BitmapStreamWin32Peer::handle(stream), nullptr);
  // The file object is still given back, once and with mode 0 for write access, despite the failed
  // CloseHandle.
  EXPECT_EQ(log_->calls(), std::vector<std::string>{"closeFile#7(0)"});
  EXPECT_EQ(file_.use_count(), 1);

  // Removes the close report, so that the single report expected at the end comes from
  // getFileName; isOpen must answer without one.
  zeb_test::clearRecordedCalls();
  EXPECT_FALSE(stream.isOpen());
  EXPECT_EQ(stream.getFileName(), "");
  zeb_test::expectReports({stream_test::notOpened()});
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
