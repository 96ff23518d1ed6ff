// The size of large files on both routes: through the open handle and
// through the file's name.
#include <gtest/gtest.h>

#include <cstdint>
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

// One file size on one route, with the int that size() must return. The low 32 bits are read as
// signed: 2^31 gives the lowest int, 2^32 - 1 gives -1, and 2^32 + 5 gives 5.
struct SizeCase {
  const char* name;
  std::uint64_t fileSize;
  bool opened;  // through the handle, else by name
  int size;
  std::vector<ExpectedReport> reports;
};

// Without this overload GoogleTest would print the raw bytes of the struct.
void PrintTo(const SizeCase& size, std::ostream* out) { *out << size.name; }

// Both routes return the low 32 bits; the handle route takes 2^31 - 1 at
// most, the name route 2^32 - 1.
const SizeCase kSizes[] = {
    {"EmptyOpened", 0, true, 0, {}},
    {"EmptyByName", 0, false, 0, {}},
    {"LargestIntOpened",
     stream_test::kLargestOpenedSize,
     true,
     std::numeric_limits<int>::max(),
     {}},
    {"LargestIntByName",
     stream_test::kLargestOpenedSize,
     false,
     std::numeric_limits<int>::max(),
     {}},
    {"TwoGiBOpened",
     stream_test::kTwoGiB,
     true,
     std::numeric_limits<int>::min(),
     {stream_test::streamTooLarge()}},
    {"TwoGiBByName",
     stream_test::kTwoGiB,
     false,
     std::numeric_limits<int>::min(),
     {}},
    {"LargestDwordOpened",
     stream_test::kFourGiB - 1,
     true,
     -1,
     {stream_test::streamTooLarge()}},
    {"LargestDwordByName", stream_test::kFourGiB - 1, false, -1, {}},
    {"FourGiBOpened",
     stream_test::kFourGiB,
     true,
     0,
     {stream_test::streamTooLarge()}},
    {"FourGiBByName",
     stream_test::kFourGiB,
     false,
     0,
     {stream_test::unsupportedSize()}},
    {"BeyondFourGiBOpened",
     stream_test::kFourGiB + 5,
     true,
     5,
     {stream_test::streamTooLarge()}},
    {"BeyondFourGiBByName",
     stream_test::kFourGiB + 5,
     false,
     5,
     {stream_test::unsupportedSize()}},
};

class StreamSizeTest : public ::testing::TestWithParam<SizeCase> {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }

  zeb_test::ScratchDirectory dir_{"zeb-stream"};
};

TEST_P(StreamSizeTest, GivesTheLow32BitsAndReportsWhatItsRouteCannotTake) {
  const SizeCase& size = GetParam();
  const std::string path =
      stream_test::makeSizedFile(dir_, "sized.gray", size.fileSize);
  BitmapStreamWin32 stream;
  // Write access is never asked for, so opened alone picks the route: true gets a handle for
  // reading, false leaves the stream with just the name.
  stream.open(path, size.opened, false);
  // Opening must stay silent even for a file too large for its route; the report belongs to
  // size().
  zeb_test::expectNoReports();

  // A report does not replace the result. At 2^32 + 5 both routes return 5, while the handle route
  // reports a stream too large and the name route an unsupported size.
  EXPECT_EQ(stream.size(), size.size);
  zeb_test::expectReports(size.reports);
  stream.close();
}

INSTANTIATE_TEST_SUITE_P(Sizes, StreamSizeTest, ::testing::ValuesIn(kSizes),
                         stream_test::CaseName());

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
