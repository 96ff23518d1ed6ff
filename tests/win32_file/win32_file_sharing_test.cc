// FILE_SHARE_READ on every handle: handles that only read share the file,
// a handle that may write excludes every other. The same holds whether the
// second handle is opened in this process or in a child.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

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
  return out << accessName(c.held) << " then " << accessName(c.opened);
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
DWORD tryOpen(Opener opener, const std::string& path, DWORD access) {
  if (opener == Opener::kChildProcess) {
    std::string why;
    const int status = openInChildProcess(path, access, &why);
    EXPECT_GE(status, 0) << "the child process did not run: " << why;
    return static_cast<DWORD>(status);
  }
  const HANDLE handle = openLikeStream(path, access);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  EXPECT_EQ(CloseHandle(handle), TRUE);
  return ERROR_SUCCESS;
}

class Win32FileSharingTest
    : public testing::TestWithParam<std::tuple<Opener, ShareCase>> {
 protected:
  void SetUp() override { ASSERT_TRUE(writeWholeFile(file_, "shared")); }

  zeb_test::ScratchDirectory dir_{kScratchPrefix};
  const std::string file_ = childPath(dir_, "shared.bin");
};

TEST_P(Win32FileSharingTest, SecondOpenWhileTheFirstIsHeldAndAfterItCloses) {
  const auto [opener, c] = GetParam();
  const HANDLE held = openLikeStream(file_, c.held);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(tryOpen(opener, file_, c.opened), c.error);
  // A refused open leaves the held handle working.
  LARGE_INTEGER size;
  EXPECT_EQ(GetFileSizeEx(held, &size), TRUE);
  ASSERT_EQ(CloseHandle(held), TRUE);
  EXPECT_EQ(tryOpen(opener, file_, c.opened), ERROR_SUCCESS);
}

std::string caseName(
    const testing::TestParamInfo<Win32FileSharingTest::ParamType>& param) {
  const Opener opener = std::get<0>(param.param);
  const ShareCase& c = std::get<1>(param.param);
  return std::string(opener == Opener::kThisProcess ? "Here" : "Child") + "_" +
         accessName(c.held) + "_then_" + accessName(c.opened);
}

INSTANTIATE_TEST_SUITE_P(
    AllAccesses, Win32FileSharingTest,
    testing::Combine(testing::Values(Opener::kThisProcess,
                                     Opener::kChildProcess),
                     testing::ValuesIn(kShareCases)),
    caseName);

TEST(Win32FileSharingReadersTest, AWriterWaitsForTheLastReader) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  const std::string file = childPath(dir, "shared.bin");
  ASSERT_TRUE(writeWholeFile(file, "shared"));
  const HANDLE first = openLikeStream(file, kRead);
  const HANDLE second = openLikeStream(file, kRead);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(first), TRUE);
  EXPECT_EQ(tryOpen(Opener::kThisProcess, file, kWrite),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(tryOpen(Opener::kChildProcess, file, kWrite),
            ERROR_SHARING_VIOLATION);
  ASSERT_EQ(CloseHandle(second), TRUE);
  EXPECT_EQ(tryOpen(Opener::kThisProcess, file, kWrite), ERROR_SUCCESS);
}

#if defined(_WIN32)
TEST(Win32FileForkTest, AForkedChildHoldsNoLockOfItsParent) {
  GTEST_SKIP() << "Windows has no fork()";
}
#else
// In a child made by fork(): what closing the parent's handle gave, 'r'
// when it was refused as no handle of the child.
char closeInChild(HANDLE inherited) {
  SetLastError(ERROR_SUCCESS);
  if (CloseHandle(inherited)) return 'c';
  return GetLastError() == ERROR_INVALID_HANDLE ? 'r' : '?';
}

// A child made by fork() without exec shares the parent's open files. On
// Windows it would inherit no handle; here it holds none either, so its
// close cannot release the parent's lock, and the parent's close releases
// the lock although the child still runs.
TEST(Win32FileForkTest, AForkedChildHoldsNoLockOfItsParent) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  const std::string file = childPath(dir, "shared.bin");
  ASSERT_TRUE(writeWholeFile(file, "shared"));
  const HANDLE held = openLikeStream(file, kRead);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char closed = closeInChild(held);
    char done = 0;
    // exit(), not _exit(): the child's coverage counts are written at exit.
    std::exit(::write(fromChild[1], &closed, 1) == 1 &&
                      ::read(toChild[0], &done, 1) == 1
                  ? 0
                  : 1);
  }
  char closed = 0;
  ASSERT_EQ(::read(fromChild[0], &closed, 1), 1);
  EXPECT_EQ(closed, 'r');
  // The child runs on, and the parent's lock holds.
  EXPECT_EQ(tryOpen(Opener::kChildProcess, file, kWrite),
            ERROR_SHARING_VIOLATION);
  ASSERT_EQ(CloseHandle(held), TRUE);
  EXPECT_EQ(tryOpen(Opener::kThisProcess, file, kWrite), ERROR_SUCCESS);
  EXPECT_EQ(tryOpen(Opener::kChildProcess, file, kWrite), ERROR_SUCCESS);

  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    ASSERT_EQ(errno, EINTR);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
    ::close(end);
  }
}
#endif  // defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
