// Reading, writing and seeking: short transfers, negative sizes, failing
// calls and positions outside the file.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "recording_diagnostics.h"
#include "support/report_matchers.h"
#include "stream/stream_test_util.h"
#include "zeb_stream_win32.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using stream_test::ExpectedReport;

constexpr char kContents[] = "0123456789";
constexpr int kLowestInt = std::numeric_limits<int>::min();

// The caller's bytes lie at offset 4 of a larger buffer, so that a write
// outside them shows too.
constexpr int kGuard = 4;
const std::string kUntouched(16, '#');

class StreamIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.makeFile("data.gray", kContents);
    zeb_test::clearRecordedCalls();
  }
  void TearDown() override { zeb_test::setFatalHook({}); }

  zeb_test::ScratchDirectory dir_{"zeb-stream"};
  std::string path_;
};

struct SeekCase {
  const char* name;
  int position;
  std::vector<ExpectedReport> reports;
  char next;  // the byte a read then gets, or 0 to read nothing
};

void PrintTo(const SeekCase& seek, std::ostream* out) { *out << seek.name; }

// Every case starts at position 3; a failed seek stays there.
const SeekCase kSeeks[] = {
    {"ToTheStart", 0, {}, '0'},
    {"Inside", 7, {}, '7'},
    {"ToTheEnd", 10, {}, 0},
    {"BeyondTheEnd", 1000, {}, 0},
    // 0xFFFFFFFF is what the failed call returns, and also -1 as 32 bits.
    {"MinusOne", -1, {stream_test::seekFailed()}, '3'},
    {"MinusTwo",
     -2,
     {stream_test::seekFailed(), stream_test::incorrectPointer()},
     '3'},
    {"Lowest",
     kLowestInt,
     {stream_test::seekFailed(), stream_test::incorrectPointer()},
     '3'},
};

class StreamSeekTest : public StreamIoTest,
                       public ::testing::WithParamInterface<SeekCase> {};

TEST_P(StreamSeekTest, MovesThePositionOrReports) {
  const SeekCase& seek = GetParam();
  BitmapStreamWin32 stream;
  stream.open(path_, true, true);
  stream.seek(3);
  zeb_test::expectNoReports();

  stream.seek(seek.position);
  zeb_test::expectReports(seek.reports);
  if (seek.next != 0) {
    zeb_test::clearRecordedCalls();
    char byte = 0;
    stream.read(&byte, 1);
    zeb_test::expectNoReports();
    EXPECT_EQ(byte, seek.next);
  }
  stream.close();
}

INSTANTIATE_TEST_SUITE_P(Positions, StreamSeekTest, ::testing::ValuesIn(kSeeks),
                         stream_test::CaseName());

// The seek's failure check asks GetLastError only when the position it got
// is the failure value, so a code an earlier call left there is no report.
TEST_F(StreamIoTest, ASeekThatWorksMakesNoReportAfterAFailedRead) {
  BitmapStreamWin32 stream;
  stream.open(path_, false, true);
  char byte = 0;
  stream.read(&byte, 1);
  zeb_test::expectReports(
      {stream_test::readFailed(1, stream_test::kErrorAccessDenied)});
  zeb_test::clearRecordedCalls();
  // The report itself may have changed the code on Windows; a code is there
  // all the same.
  SetLastError(stream_test::kUnchangedError);

  stream.seek(4);
  zeb_test::expectNoReports();
  stream.write("x", 1);
  stream.close();
  zeb_test::expectNoReports();
  EXPECT_EQ(stream_test::readWholeFile(path_), "0123x56789");
}

// An open that works clears the code an earlier failed open left, so a
// short read after it reports 0, as on Windows.
TEST_F(StreamIoTest, AShortReadAfterAFailedOpenReportsNoErrorCode) {
  BitmapStreamWin32 failed;
  const std::string missing = dir_.pathOf("absent.gray");
  failed.open(missing, true, false);
  zeb_test::expectReports({stream_test::openFailed(
      missing, "read", stream_test::kErrorFileNotFound)});
  zeb_test::clearRecordedCalls();

  BitmapStreamWin32 stream;
  stream.open(path_, true, false);
  char buffer[16];
  stream.read(buffer, 16);
  zeb_test::expectReports({stream_test::readFailed(16, 0)});
  stream.close();
  failed.close();
}

TEST_F(StreamIoTest, AWriteBeyondTheEndExtendsTheFile) {
  BitmapStreamWin32 stream;
  stream.open(path_, false, true);
  stream.seek(1000);
  stream.write("x", 1);
  EXPECT_EQ(stream.size(), 1001);
  stream.close();
  zeb_test::expectNoReports();
  EXPECT_EQ(stream_test::readWholeFile(path_),
            kContents + std::string(990, '\0') + "x");
}

struct ShortReadCase {
  const char* name;
  int from;
  int size;
  std::string arrives;
};

void PrintTo(const ShortReadCase& read, std::ostream* out) {
  *out << read.name;
}

const ShortReadCase kShortReads[] = {
    {"CrossingTheEnd", 8, 4, "89"},
    {"AtTheEnd", 10, 4, ""},
    {"BeyondTheEnd", 20, 1, ""},
};

class StreamShortReadTest
    : public StreamIoTest,
      public ::testing::WithParamInterface<ShortReadCase> {};

// ReadFile succeeds with fewer bytes and leaves the error code alone, so
// the report carries whatever code was there before.
TEST_P(StreamShortReadTest, IsReportedWithTheRequestedSize) {
  const ShortReadCase& read = GetParam();
  BitmapStreamWin32 stream;
  stream.open(path_, true, false);
  stream.seek(read.from);
  zeb_test::expectNoReports();

  std::string buffer = kUntouched;
  SetLastError(stream_test::kUnchangedError);
  stream.read(&buffer[kGuard], read.size);
  zeb_test::expectReports(
      {stream_test::readFailed(read.size, stream_test::kUnchangedError)});
  std::string expected = kUntouched;
  expected.replace(kGuard, read.arrives.size(), read.arrives);
  EXPECT_EQ(buffer, expected);
  stream.close();
}

INSTANTIATE_TEST_SUITE_P(Positions, StreamShortReadTest,
                         ::testing::ValuesIn(kShortReads),
                         stream_test::CaseName());

TEST_F(StreamIoTest, TransfersOfZeroBytesAreNoFailure) {
  BitmapStreamWin32 stream;
  stream.open(path_, true, true);
  stream.seek(10);
  char byte = '#';
  stream.read(&byte, 0);
  stream.write(&byte, 0);
  zeb_test::expectNoReports();
  EXPECT_EQ(byte, '#');
  stream.close();
}

struct NegativeSizeCase {
  const char* name;
  bool write;
  int size;
  bool opened;  // with read and write access, else a fresh stream
};

void PrintTo(const NegativeSizeCase& negative, std::ostream* out) {
  *out << negative.name;
}

const NegativeSizeCase kNegativeSizes[] = {
    {"ReadMinusOne", false, -1, true},
    {"ReadLowest", false, kLowestInt, true},
    {"WriteMinusOne", true, -1, true},
    {"WriteLowest", true, kLowestInt, true},
    // Had the null handle reached the system, the code would be 6.
    {"ReadWithoutAHandle", false, -1, false},
    {"WriteWithoutAHandle", true, -1, false},
};

class StreamNegativeSizeTest
    : public StreamIoTest,
      public ::testing::WithParamInterface<NegativeSizeCase> {};

// As a count, a negative size would be up to 4 GiB against a small buffer.
TEST_P(StreamNegativeSizeTest, IsRefusedWithoutTouchingBufferOrFile) {
  const NegativeSizeCase& negative = GetParam();
  BitmapStreamWin32 stream;
  if (negative.opened) stream.open(path_, true, true);
  zeb_test::expectNoReports();

  // A diagnostics library may change the error code while it reports; the
  // caller must still find ERROR_INVALID_PARAMETER afterwards.
  zeb_test::setFatalHook([] { SetLastError(0); });
  std::string buffer = kUntouched;
  SetLastError(stream_test::kUnchangedError);
  if (negative.write) {
    stream.write(&buffer[kGuard], negative.size);
    zeb_test::expectReports({stream_test::writeFailed(
        negative.size, 0, 0, stream_test::kErrorInvalidParameter)});
  } else {
    stream.read(&buffer[kGuard], negative.size);
    zeb_test::expectReports({stream_test::readFailed(
        negative.size, stream_test::kErrorInvalidParameter)});
  }
  EXPECT_EQ(GetLastError(),
            static_cast<DWORD>(stream_test::kErrorInvalidParameter));
  EXPECT_EQ(buffer, kUntouched);

  if (negative.opened) {
    // The position has not moved either.
    zeb_test::clearRecordedCalls();
    char start[4] = {};
    stream.read(start, 4);
    zeb_test::expectNoReports();
    EXPECT_EQ(std::string(start, 4), "0123");
  }
  stream.close();
  EXPECT_EQ(stream_test::readWholeFile(path_), kContents);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StreamNegativeSizeTest,
                         ::testing::ValuesIn(kNegativeSizes),
                         stream_test::CaseName());

TEST_F(StreamIoTest, AWriteOnAReadOnlyStreamIsReported) {
  BitmapStreamWin32 stream;
  stream.open(path_, true, false);
  stream.write("abc", 3);
  zeb_test::expectReports(
      {stream_test::writeFailed(3, 0, 0, stream_test::kErrorAccessDenied)});
  stream.close();
  EXPECT_EQ(stream_test::readWholeFile(path_), kContents);
}

TEST_F(StreamIoTest, AWriteToAFullDeviceIsReported) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device that is always full";
#else
  BitmapStreamWin32 stream;
  stream.open("/dev/full", false, true);
  zeb_test::expectNoReports();
  stream.write("abcd", 4);
  zeb_test::expectReports(
      {stream_test::writeFailed(4, 0, 0, stream_test::kErrorDiskFull)});
  stream.close();
#endif
}

// Bytes written and the call's result are told apart only when some bytes
// went out before the call failed.
TEST_F(StreamIoTest, AWriteStoppedPartWayReportsTheBytesWritten) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no per-process file size limit to stop a "
                  "write part way";
#else
  BitmapStreamWin32 stream;
  stream.open(path_, false, true);
  stream.seek(10);
  zeb_test::expectNoReports();

  // The limit lets 2 of the 4 bytes out; then the write fails with EFBIG
  // instead of a signal.
  struct sigaction ignore = {};
  struct sigaction previousAction = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  struct rlimit previousLimit = {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  struct rlimit limit = previousLimit;
  limit.rlim_cur = 12;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  stream.write("abcd", 4);
  const int error = static_cast<int>(GetLastError());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  ASSERT_EQ(::sigaction(SIGXFSZ, &previousAction, nullptr), 0);

  EXPECT_NE(error, 0);
  zeb_test::expectReports({stream_test::writeFailed(4, 2, 0, error)});
  stream.close();
  EXPECT_EQ(stream_test::readWholeFile(path_), std::string(kContents) + "ab");
#endif
}

enum class NoHandle { kFresh, kNamed, kClosed, kOpenFailed };

struct NoHandleCase {
  const char* name;
  NoHandle state;
};

void PrintTo(const NoHandleCase& noHandle, std::ostream* out) {
  *out << noHandle.name;
}

const NoHandleCase kNoHandles[] = {
    {"Fresh", NoHandle::kFresh},
    {"Named", NoHandle::kNamed},
    {"Closed", NoHandle::kClosed},
    {"OpenFailed", NoHandle::kOpenFailed},
};

class StreamWithoutAHandleTest
    : public StreamIoTest,
      public ::testing::WithParamInterface<NoHandleCase> {};

// The stream checks nothing itself: the system refuses the null or invalid
// handle, and that is reported like any other failure.
TEST_P(StreamWithoutAHandleTest, PassesItsHandleOnAndReportsTheRefusal) {
  BitmapStreamWin32 writer;
  BitmapStreamWin32 stream;
  switch (GetParam().state) {
    case NoHandle::kFresh:
      break;
    case NoHandle::kNamed:
      stream.open(path_, false, false);
      break;
    case NoHandle::kClosed:
      stream.open(path_, true, true);
      stream.close();
      break;
    case NoHandle::kOpenFailed:
      writer.open(path_, false, true);
      stream.open(path_, true, true);
      break;
  }
  zeb_test::clearRecordedCalls();

  std::string buffer = kUntouched;
  stream.read(&buffer[kGuard], 4);
  stream.write(&buffer[kGuard], 4);
  stream.seek(5);
  zeb_test::expectReports(
      {stream_test::readFailed(4, stream_test::kErrorInvalidHandle),
       stream_test::writeFailed(4, 0, 0, stream_test::kErrorInvalidHandle),
       stream_test::seekFailed(), stream_test::incorrectPointer()});
  EXPECT_EQ(buffer, kUntouched);
  stream.close();
  writer.close();
  EXPECT_EQ(stream_test::readWholeFile(path_), kContents);
}

INSTANTIATE_TEST_SUITE_P(States, StreamWithoutAHandleTest,
                         ::testing::ValuesIn(kNoHandles),
                         stream_test::CaseName());

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
