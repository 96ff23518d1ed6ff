// FILE_SHARE_READ on every handle: handles that only read share the file,
// a handle that may write excludes every other. The same holds whether the
// second handle is opened in this process or in a child.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

namespace win32_file_test {
namespace {

constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

struct ShareCase {
  DWORD held;
  DWORD opened;
  DWORD error;  // Of the second open while the first handle is held.
};

std::ostream& operator<<(std::ostream& out, const ShareCase& c) {
  return out << AccessName(c.held) << " then " << AccessName(c.opened);
}

constexpr ShareCase kShareCases[] = {
    {kRead, kRead, ERROR_SUCCESS},
    {kRead, kWrite, ERROR_SHARING_VIOLATION},
    {kRead, kReadWrite, ERROR_SHARING_VIOLATION},
    {kWrite, kRead, ERROR_SHARING_VIOLATION},
    {kWrite, kWrite, ERROR_SHARING_VIOLATION},
    {kWrite, kReadWrite, ERROR_SHARING_VIOLATION},
    {kReadWrite, kRead, ERROR_SHARING_VIOLATION},
    {kReadWrite, kWrite, ERROR_SHARING_VIOLATION},
    {kReadWrite, kReadWrite, ERROR_SHARING_VIOLATION},
};

enum class Opener { kThisProcess, kChildProcess };

// The second open's result: 0 when it worked, else its Win32 error.
DWORD TryOpen(Opener opener, const std::string& path, DWORD access) {
  if (opener == Opener::kChildProcess) {
    const int status = OpenInChildProcess(path, access);
    EXPECT_GE(status, 0) << "the child process did not run";
    return static_cast<DWORD>(status);
  }
  const HANDLE handle = OpenLikeStream(path, access);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  EXPECT_EQ(CloseHandle(handle), TRUE);
  return ERROR_SUCCESS;
}

class Win32FileSharingTest
    : public testing::TestWithParam<std::tuple<Opener, ShareCase>> {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteWholeFile(file_, "shared")); }

  TempDir dir_;
  const std::string file_ = dir_.Child("shared.bin");
};

TEST_P(Win32FileSharingTest, SecondOpenWhileTheFirstIsHeldAndAfterItCloses) {
  const auto [opener, c] = GetParam();
  const HANDLE held = OpenLikeStream(file_, c.held);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(TryOpen(opener, file_, c.opened), c.error);
  // A refused open leaves the held handle working.
  LARGE_INTEGER size;
  EXPECT_EQ(GetFileSizeEx(held, &size), TRUE);
  ASSERT_EQ(CloseHandle(held), TRUE);
  EXPECT_EQ(TryOpen(opener, file_, c.opened), ERROR_SUCCESS);
}

std::string CaseName(
    const testing::TestParamInfo<Win32FileSharingTest::ParamType>& param) {
  const Opener opener = std::get<0>(param.param);
  const ShareCase& c = std::get<1>(param.param);
  return std::string(opener == Opener::kThisProcess ? "Here" : "Child") + "_" +
         AccessName(c.held) + "_then_" + AccessName(c.opened);
}

INSTANTIATE_TEST_SUITE_P(
    AllAccesses, Win32FileSharingTest,
    testing::Combine(testing::Values(Opener::kThisProcess,
                                     Opener::kChildProcess),
                     testing::ValuesIn(kShareCases)),
    CaseName);

TEST(Win32FileSharingReadersTest, AWriterWaitsForTheLastReader) {
  TempDir dir;
  const std::string file = dir.Child("shared.bin");
  ASSERT_TRUE(WriteWholeFile(file, "shared"));
  const HANDLE first = OpenLikeStream(file, kRead);
  const HANDLE second = OpenLikeStream(file, kRead);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(first), TRUE);
  EXPECT_EQ(TryOpen(Opener::kThisProcess, file, kWrite),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(TryOpen(Opener::kChildProcess, file, kWrite),
            ERROR_SHARING_VIOLATION);
  ASSERT_EQ(CloseHandle(second), TRUE);
  EXPECT_EQ(TryOpen(Opener::kThisProcess, file, kWrite), ERROR_SUCCESS);
}

}  // namespace
}  // namespace win32_file_test
