// The POSIX layer's handle table when it cannot grow. The table takes its
// slots in blocks from the aligned form of operator new (nothrow), which
// the heap hook of test_doubles/ can be told to fail.
//
// Linux only: kernel32 keeps its handles itself, and on Windows the
// program's operator new would not reach it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/win32_file.h"
#include "heap_hook.h"
#include "win32_file_test_util.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <sys/resource.h>

#include <atomic>

namespace {

std::atomic<bool> g_fail_aligned{false};
std::atomic<int> g_failed_aligned{0};

// The heap hook asks before every allocation of the program: the aligned
// ones fail while g_fail_aligned is set.
class AlignedFaults : public zeb_test::HeapFaults {
 public:
  bool allow(bool aligned, bool /*nothrow*/) override {
    if (!aligned || !g_fail_aligned.load()) return true;
    g_failed_aligned.fetch_add(1);
    return false;
  }
};

AlignedFaults g_alignedFaults;

}  // namespace
#endif  // !defined(_WIN32)

namespace win32_file_test {
namespace {

#if defined(_WIN32)
TEST(Win32FileTableTest, AnOpenThatCannotGrowTheTableFailsCleanly) {
  GTEST_SKIP() << "kernel32 keeps its handle table itself";
}
#else
// Descriptors this process has open.
int openDescriptors() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(fds);
  return count;
}

// Far more than one block of slots, so that the table must grow within
// this many opens however many of its slots earlier opens left free.
constexpr std::size_t kMostOpens = 8192;

TEST(Win32FileTableTest, AnOpenThatCannotGrowTheTableFailsCleanly) {
  rlimit limit;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit saved = limit;
  if (limit.rlim_cur < kMostOpens + 64) {
    if (limit.rlim_max < kMostOpens + 64) {
      GTEST_SKIP() << "needs " << kMostOpens + 64 << " descriptors";
    }
    limit.rlim_cur = kMostOpens + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  const std::string file = childPath(dir, "shared.bin");
  ASSERT_TRUE(writeWholeFile(file, "shared"));

  // Opened while the table can still grow, to be closed when it cannot.
  std::vector<HANDLE> held = {openLikeStream(file, GENERIC_READ)};
  ASSERT_NE(held.front(), INVALID_HANDLE_VALUE) << GetLastError();
  const int descriptors_before = openDescriptors() - 1;
  zeb_test::setHeapFaults(&g_alignedFaults);
  g_fail_aligned.store(true);
  DWORD error = ERROR_SUCCESS;
  while (held.size() < kMostOpens) {
    const HANDLE handle = openLikeStream(file, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      break;
    }
    held.push_back(handle);
  }
  const int descriptors_after = openDescriptors();
  const int opened = static_cast<int>(held.size());
  // A closed slot is taken again without the table growing.
  CloseHandle(held.front());
  held.front() = openLikeStream(file, GENERIC_READ);
  const bool reopened = held.front() != INVALID_HANDLE_VALUE;
  if (!reopened) held.erase(held.begin());
  g_fail_aligned.store(false);

  EXPECT_GT(g_failed_aligned.load(), 0) << "the table never tried to grow";
  EXPECT_LT(held.size(), kMostOpens) << "every open worked";
  EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
  // The failed open closed the descriptor it had opened.
  EXPECT_EQ(descriptors_after, descriptors_before + opened);
  EXPECT_TRUE(reopened);

  // Once memory is there again the table grows, and the handles opened
  // before still work.
  const ScopedHandle next(openLikeStream(file, GENERIC_READ));
  EXPECT_TRUE(next.valid()) << GetLastError();
  for (const HANDLE handle : held) {
    LARGE_INTEGER size;
    EXPECT_EQ(GetFileSizeEx(handle, &size), TRUE);
    EXPECT_EQ(CloseHandle(handle), TRUE);
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
}
#endif  // defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
