// The states of a stream and what isOpen, getFileName and size say in each.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "recording_diagnostics.h"
#include "support/report_matchers.h"
#include "stream/stream_test_util.h"
#include "zeb_stream_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using stream_test::ExpectedReport;

constexpr int kLowestInt = std::numeric_limits<int>::min();

enum class Target { kLargeFile, kMissingFile };
enum class Access { kNotOpened, kNeither, kRead, kBoth };

struct StateCase {
  const char* name;
  // How the state is reached: `access` on `target`, while another stream
  // holds `target` for writing if `heldByWriter`, then closed if `closed`.
  Target target;
  bool heldByWriter;
  Access access;
  bool closed;
  // The open's report, when `openReason` is not 0.
  int openReason;
  const char* openAccess;
  // What the state answers.
  bool isOpen;
  int size;
  std::vector<ExpectedReport> sizeReports;
};

void PrintTo(const StateCase& state, std::ostream* out) { *out << state.name; }

// The large file is 2 GiB: the handle route reports it as too large and
// the name route does not, which tells the routes apart.
const StateCase kStates[] = {
    {"Fresh",
     Target::kLargeFile,
     false,
     Access::kNotOpened,
     false,
     0,
     "",
     false,
     0,
     {stream_test::attributesFailed()}},
    {"Named",
     Target::kLargeFile,
     false,
     Access::kNeither,
     false,
     0,
     "",
     true,
     kLowestInt,
     {}},
    // No CreateFileA: a missing file or a writer would make it fail.
    {"NamedOnAMissingPath",
     Target::kMissingFile,
     false,
     Access::kNeither,
     false,
     0,
     "",
     true,
     0,
     {stream_test::attributesFailed()}},
    {"NamedBesideAWriter",
     Target::kLargeFile,
     true,
     Access::kNeither,
     false,
     0,
     "",
     true,
     kLowestInt,
     {}},
    {"Open",
     Target::kLargeFile,
     false,
     Access::kRead,
     false,
     0,
     "",
     true,
     kLowestInt,
     {stream_test::streamTooLarge()}},
    // The file exists, so only the handle route can fail here.
    {"OpenFailedOnAHeldFile",
     Target::kLargeFile,
     true,
     Access::kRead,
     false,
     stream_test::kErrorSharingViolation,
     "read",
     true,
     0,
     {stream_test::sizeOpenedFailed()}},
    {"OpenFailedOnAMissingPath",
     Target::kMissingFile,
     false,
     Access::kBoth,
     false,
     stream_test::kErrorFileNotFound,
     "write",
     true,
     0,
     {stream_test::sizeOpenedFailed()}},
    {"ClosedFromOpen",
     Target::kLargeFile,
     false,
     Access::kBoth,
     true,
     0,
     "",
     false,
     0,
     {stream_test::attributesFailed()}},
    // Closing the invalid-handle value succeeds: no close report.
    {"ClosedFromOpenFailed",
     Target::kLargeFile,
     true,
     Access::kRead,
     true,
     stream_test::kErrorSharingViolation,
     "read",
     false,
     0,
     {stream_test::attributesFailed()}},
    {"NamedStaysNamedWhenClosed",
     Target::kLargeFile,
     false,
     Access::kNeither,
     true,
     0,
     "",
     true,
     kLowestInt,
     {}},
};

class StreamStateTest : public ::testing::TestWithParam<StateCase> {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }

  zeb_test::ScratchDirectory dir_{"zeb-stream"};
};

TEST_P(StreamStateTest, AnswersIsOpenGetFileNameAndSizeAsItsStateSays) {
  const StateCase& state = GetParam();
  const std::string large =
      stream_test::makeSizedFile(dir_, "large.gray", stream_test::kTwoGiB);
  const std::string target =
      state.target == Target::kLargeFile ? large : dir_.pathOf("missing.gray");
  BitmapStreamWin32 writer;
  if (state.heldByWriter) writer.open(target, false, true);

  BitmapStreamWin32 concrete;
  IBitmapStream& stream = concrete;
  zeb_test::clearRecordedCalls();
  switch (state.access) {
    case Access::kNotOpened:
      break;
    case Access::kNeither:
      concrete.open(target, false, false);
      break;
    case Access::kRead:
      concrete.open(target, true, false);
      break;
    case Access::kBoth:
      concrete.open(target, true, true);
      break;
  }
  if (state.closed) stream.close();
  if (state.openReason != 0) {
    zeb_test::expectReports(
        {stream_test::openFailed(target, state.openAccess, state.openReason)});
  } else {
    zeb_test::expectNoReports();
  }

  zeb_test::clearRecordedCalls();
  EXPECT_EQ(stream.isOpen(), state.isOpen);
  EXPECT_EQ(stream.getFileName(), state.isOpen ? target : std::string());
  if (state.isOpen) {
    zeb_test::expectNoReports();
  } else {
    zeb_test::expectReports({stream_test::notOpened()});
  }

  zeb_test::clearRecordedCalls();
  EXPECT_EQ(stream.size(), state.size);
  zeb_test::expectReports(state.sizeReports);

  stream.close();
  writer.close();
}

INSTANTIATE_TEST_SUITE_P(States, StreamStateTest, ::testing::ValuesIn(kStates),
                         stream_test::CaseName());

// A stream whose isOpen always says yes.
class AlwaysOpenStream : public BitmapStreamWin32 {
 public:
  bool isOpen() const override { return true; }
};

TEST(StreamStateInterfaceTest, GetFileNameAsksIsOpenThroughTheInterface) {
  zeb_test::clearRecordedCalls();
  AlwaysOpenStream stream;
  EXPECT_EQ(stream.getFileName(), "");
  zeb_test::expectNoReports();
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
