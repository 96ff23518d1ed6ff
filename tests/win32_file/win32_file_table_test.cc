// The POSIX layer's handle table when it cannot grow. The table takes its
// slots in blocks from the aligned form of operator new (nothrow), which
// this program replaces with one that can be told to fail.
//
// Linux only: kernel32 keeps its handles itself, and on Windows the
// program's operator new would not reach it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <sys/resource.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_fail_aligned{false};
std::atomic<int> g_failed_aligned{0};

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (g_fail_aligned.load()) {
    g_failed_aligned.fetch_add(1);
    return nullptr;
  }
  const std::size_t align = static_cast<std::size_t>(alignment);
  void* block = nullptr;
  return ::posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align,
                          size == 0 ? 1 : size) == 0
             ? block
             : nullptr;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  void* block = allocateAligned(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

// Every aligned form, with the matching deletes: blocks from posix_memalign
// must reach free(), not the sanitizer's operator delete.
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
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
