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
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

#include "support/child_watchdog.h"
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
  if (!zeb_test::readableWithin(fromChild[0])) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    FAIL() << "the forked child did not answer within "
           << zeb_test::kChildSeconds
           << " s: it hangs, on a lock of the parent's left held in it?";
  }
  ASSERT_EQ(::read(fromChild[0], &closed, 1), 1);
  EXPECT_EQ(closed, 'r');
  // The child runs on, and the parent's lock holds.
  EXPECT_EQ(tryOpen(Opener::kChildProcess, file, kWrite),
            ERROR_SHARING_VIOLATION);
  ASSERT_EQ(CloseHandle(held), TRUE);
  EXPECT_EQ(tryOpen(Opener::kThisProcess, file, kWrite), ERROR_SUCCESS);
  EXPECT_EQ(tryOpen(Opener::kChildProcess, file, kWrite), ERROR_SUCCESS);

  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  const int status = zeb_test::waitChildWithin(child);
  ASSERT_NE(status, -1) << "the forked child did not end within "
                        << zeb_test::kChildSeconds << " s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
    ::close(end);
  }
}

// Waits for `child` and tells whether it exited with status 0; a child that
// hangs is killed and fails the test within seconds.
bool exitedCleanly(pid_t child) {
  const int status = zeb_test::waitChildWithin(child);
  if (status == -1) {
    ADD_FAILURE() << "the forked child did not end within "
                  << zeb_test::kChildSeconds
                  << " s: it hangs, on a lock of the parent's left held in it?";
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The slot a handle of the layer names.
std::uintptr_t slotOf(HANDLE handle) {
  return reinterpret_cast<std::uintptr_t>(handle) & 0xFFFFFFFFu;
}

// In a child made by fork(): opens `other`, which takes the slot of the
// parent's `inherited` handle, and checks that the parent's handle still
// reaches nothing and the child's own handle works. Returns the exit
// status: 0, or the number of the first check that failed.
int openInForkedChild(HANDLE inherited, const std::string& other) {
  const HANDLE own = openLikeStream(other, GENERIC_READ | GENERIC_WRITE);
  if (own == INVALID_HANDLE_VALUE) return 1;
  if (slotOf(own) != slotOf(inherited)) return 2;
  char buffer[8];
  DWORD read = 0;
  SetLastError(ERROR_SUCCESS);
  if (ReadFile(inherited, buffer, sizeof(buffer), &read, nullptr) ||
      GetLastError() != ERROR_INVALID_HANDLE) {
    return 3;
  }
  if (CloseHandle(inherited) || GetLastError() != ERROR_INVALID_HANDLE)
    return 4;
  if (!ReadFile(own, buffer, sizeof(buffer), &read, nullptr) ||
      std::string(buffer, read) != "other") {
    return 5;
  }
  return CloseHandle(own) ? 0 : 6;
}

// The child can open files, its own handle takes the slot the parent's had,
// and the parent's handle stays refused there. Once with a thread of the
// parent inside a call on that handle at fork(): that thread is not in the
// child, and the child must not wait for it.
TEST(Win32FileForkTest, AForkedChildOpensFilesAndNeverReachesItsParentsHandle) {
  for (const bool callInProgress : {false, true}) {
    SCOPED_TRACE(callInProgress ? "a call in progress" : "no call in progress");
    zeb_test::ScratchDirectory dir{kScratchPrefix};
    const std::string file = childPath(dir, "shared.bin");
    const std::string other = childPath(dir, "other.bin");
    ASSERT_TRUE(writeWholeFile(file, "shared"));
    ASSERT_TRUE(writeWholeFile(other, "other"));
    const HANDLE held = openLikeStream(file, kRead);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    HeldCall call;
    std::thread inside;
    char byte = 0;
    DWORD read = 0;
    if (callInProgress) {
      call.arm();
      inside = std::thread([&] { ReadFile(held, &byte, 1, &read, nullptr); });
      call.waitUntilInside();
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(openInForkedChild(held, other));
    EXPECT_TRUE(exitedCleanly(child));
    call.release();
    if (inside.joinable()) inside.join();
    EXPECT_EQ(std::string(&byte, read), callInProgress ? "s" : "");
    EXPECT_EQ(CloseHandle(held), TRUE);
    EXPECT_EQ(readWholeFile(other), "other");
  }
}

// Flags that a writer process and its child share with the test.
struct ForkOrder {
  std::atomic<bool> parentWaits{false};  // The writer waits for its child.
  std::atomic<bool> checked{false};      // The test has tried the file.
};
ForkOrder* g_order = nullptr;

// A writer that forks and exits at once, leaving its child running: the
// child holds no handle, so the writer's exclusive lock goes with the
// writer. Through the table's seams the child stays at the start of its
// fork handler, still holding its copy of the writer's descriptor, until
// the writer waits for it or the test has tried the file: a writer that
// does not wait exits first, and the test finds the file still locked.
TEST(Win32FileForkTest, AChildThatOutlivesAWriterKeepsNoLock) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  const std::string file = childPath(dir, "shared.bin");
  ASSERT_TRUE(writeWholeFile(file, "shared"));
  void* const shared =
      ::mmap(nullptr, sizeof(ForkOrder), PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  g_order = new (shared) ForkOrder;
  int started[2];
  int finish[2];
  ASSERT_EQ(::pipe(started), 0);
  ASSERT_EQ(::pipe(finish), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    win32_posix::testSeams().forkWaits.store(
        [] { g_order->parentWaits.store(true); });
    win32_posix::testSeams().childForked.store([] {
      while (!g_order->parentWaits.load() && !g_order->checked.load()) {
      }
    });
    const HANDLE handle = openLikeStream(file, kWrite);
    if (handle == INVALID_HANDLE_VALUE) std::exit(1);
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      char done = 0;
      std::exit(::write(started[1], "s", 1) == 1 &&
                        ::read(finish[0], &done, 1) >= 0
                    ? 0
                    : 1);
    }
    std::exit(grandchild > 0 ? 0 : 1);
  }
  ASSERT_TRUE(exitedCleanly(writer));
  ::close(started[1]);
  ::close(finish[0]);
  EXPECT_EQ(tryOpen(Opener::kThisProcess, file, kRead), ERROR_SUCCESS);
  g_order->checked.store(true);
  char signal = 0;
  ASSERT_EQ(::read(started[0], &signal, 1), 1);
  EXPECT_EQ(tryOpen(Opener::kThisProcess, file, kWrite), ERROR_SUCCESS);
  EXPECT_EQ(tryOpen(Opener::kChildProcess, file, kWrite), ERROR_SUCCESS);
  ASSERT_EQ(::write(finish[1], "x", 1), 1);
  ::close(started[0]);
  ::close(finish[1]);
  ::munmap(shared, sizeof(ForkOrder));
  g_order = nullptr;
}
#endif  // defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
