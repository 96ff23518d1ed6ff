#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

namespace win32_file_test {
namespace {

HANDLE neverIssued() {
  // Far above any handle value Windows gives out, and not of the layer's
  // form either.
  return reinterpret_cast<HANDLE>(std::uintptr_t{0x7FF0DEADBEE0u});
}

// Every call that takes a file handle, each reporting whether it failed
// with ERROR_INVALID_HANDLE.
void expectEveryCallRefuses(HANDLE handle) {
  char buffer[4] = {};
  DWORD count = 7;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(handle, buffer, sizeof(buffer), &count, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "ReadFile";
  EXPECT_EQ(count, 0u);

  count = 7;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WriteFile(handle, "data", 4, &count, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "WriteFile";
  EXPECT_EQ(count, 0u);

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetFilePointer(handle, 1, nullptr, FILE_BEGIN),
            INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "SetFilePointer";

  LARGE_INTEGER size;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileSizeEx(handle, &size), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "GetFileSizeEx";
}

class Win32FileHandleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(writeWholeFile(file_, "aaaa")); }

  zeb_test::ScratchDirectory dir_{kScratchPrefix};
  const std::string file_ = childPath(dir_, "a.bin");
};

// The threaded cases, which the ThreadSanitizer build runs as well.
class Win32FileHandleConcurrencyTest : public Win32FileHandleTest {};

// Closed handles are tested below, on the layer only: Windows gives a closed
// handle's value to the next handle the process opens, even one opened
// behind the test's back, so the value may name another object by the time
// the test uses it.
TEST_F(Win32FileHandleTest, HandlesThatNameNoOpenFileAreRefused) {
  struct Case {
    const char* label;
    HANDLE handle;
  };
  // INVALID_HANDLE_VALUE is the process's pseudo-handle on Windows, which
  // is no file.
  const Case cases[] = {
      {"null", nullptr},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
      {"never issued", neverIssued()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expectEveryCallRefuses(c.handle);
  }
}

TEST_F(Win32FileHandleTest,
       CloseRefusesWhatIsNotOpenButAcceptsThePseudoHandle) {
  struct Case {
    const char* label;
    HANDLE handle;
  };
  const Case cases[] = {
      {"null", nullptr},
      {"never issued", neverIssued()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CloseHandle(c.handle), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), TRUE);
}

TEST_F(Win32FileHandleConcurrencyTest, LastErrorBelongsToEachThread) {
  // The threads hand over through atomics alone: starting and joining a
  // thread may set the last error of the thread that does it.
  std::atomic<int> phase{0};
  DWORD seen_by_thread = 0xBADu;
  DWORD thread_after_failure = 0xBADu;
  std::thread thread([&] {
    while (phase.load() != 1) {
    }
    seen_by_thread = GetLastError();
    LARGE_INTEGER size;
    GetFileSizeEx(nullptr, &size);
    thread_after_failure = GetLastError();
    phase.store(2);
  });
  SetLastError(ERROR_SHARING_VIOLATION);
  phase.store(1);
  while (phase.load() != 2) {
  }
  const DWORD main_after = GetLastError();
  thread.join();
  EXPECT_NE(seen_by_thread, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(thread_after_failure, ERROR_INVALID_HANDLE);
  EXPECT_EQ(main_after, ERROR_SHARING_VIOLATION);
}

TEST_F(Win32FileHandleTest, ChildProcessesDoNotInheritHandles) {
  const ScopedHandle handle(openLikeStream(file_, GENERIC_READ));
  ASSERT_TRUE(handle.valid());
  EXPECT_EQ(handleIsInheritable(handle.get(), file_), 0);
}

#if !defined(_WIN32)
// Windows hands a closed handle's value out again, so there a stale handle
// can reach a newer file; the layer promises more, and these tests hold it
// to that. Every slot the stale handles had is taken again before they are
// used.
TEST_F(Win32FileHandleTest, AStaleHandleNeverReachesTheFileThatReusedItsSlot) {
  constexpr int kHandles = 8;
  const std::string other = childPath(dir_, "b.bin");
  ASSERT_TRUE(writeWholeFile(other, "bbbb"));
  std::vector<HANDLE> stale;
  for (int i = 0; i < kHandles; ++i) {
    stale.push_back(openLikeStream(file_, GENERIC_READ | GENERIC_WRITE));
    ASSERT_NE(stale.back(), INVALID_HANDLE_VALUE);
    ASSERT_EQ(CloseHandle(stale.back()), TRUE);
  }
  std::vector<HANDLE> fresh;
  for (int i = 0; i < kHandles; ++i) {
    fresh.push_back(openLikeStream(other, GENERIC_READ));
    ASSERT_NE(fresh.back(), INVALID_HANDLE_VALUE);
  }
  for (const HANDLE handle : stale) {
    expectEveryCallRefuses(handle);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CloseHandle(handle), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  for (const HANDLE handle : fresh) {
    char buffer[4];
    DWORD read = 0;
    EXPECT_EQ(ReadFile(handle, buffer, sizeof(buffer), &read, nullptr), TRUE);
    EXPECT_EQ(std::string(buffer, read), "bbbb");
    EXPECT_EQ(CloseHandle(handle), TRUE);
  }
  EXPECT_EQ(readWholeFile(other), "bbbb");
}

// A value of the layer's own form whose slot is free: a closed handle moved
// on one generation, as the slot's next handle will be. Every call refuses
// it, and its refused close frees nothing, so the slot is not handed out
// twice.
TEST_F(Win32FileHandleTest, AValueWhoseSlotIsFreeIsRefusedAndLeavesTheTable) {
  const std::string other = childPath(dir_, "b.bin");
  ASSERT_TRUE(writeWholeFile(other, "bbbb"));
  const HANDLE closed = openLikeStream(file_, GENERIC_READ);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(closed), TRUE);
  const HANDLE next = reinterpret_cast<HANDLE>(
      reinterpret_cast<std::uintptr_t>(closed) + (std::uintptr_t{2} << 32));

  expectEveryCallRefuses(next);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(next), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  const ScopedHandle first(openLikeStream(file_, GENERIC_READ));
  const ScopedHandle second(openLikeStream(other, GENERIC_READ));
  ASSERT_TRUE(first.valid());
  ASSERT_TRUE(second.valid());
  EXPECT_NE(first.get(), second.get());
  char buffer[4];
  DWORD read = 0;
  EXPECT_EQ(ReadFile(first.get(), buffer, 4, &read, nullptr), TRUE);
  EXPECT_EQ(std::string(buffer, read), "aaaa");
  EXPECT_EQ(ReadFile(second.get(), buffer, 4, &read, nullptr), TRUE);
  EXPECT_EQ(std::string(buffer, read), "bbbb");
}

// A closed handle, and its value moved to the tag its slot has while it is
// free: both are handles of no open file, not files this process may not
// use.
TEST_F(Win32FileHandleTest, AClosedHandleAndItsSlotsFreeTagAreRefused) {
  const HANDLE closed = openLikeStream(file_, GENERIC_READ);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(closed), TRUE);
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(closed);
  for (const std::uintptr_t moved :
       {std::uintptr_t{0}, std::uintptr_t{1} << 32}) {
    SCOPED_TRACE(testing::Message() << "value + " << moved);
    const HANDLE handle = reinterpret_cast<HANDLE>(value + moved);
    expectEveryCallRefuses(handle);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CloseHandle(handle), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

// Values one bit away from a handle that is open were never issued; none of
// them reaches the file, and closing them leaves the real handle open.
TEST_F(Win32FileHandleTest, ValuesNearAnOpenHandleAreRefused) {
  const ScopedHandle open(openLikeStream(file_, GENERIC_READ | GENERIC_WRITE));
  ASSERT_TRUE(open.valid());
  const auto value = reinterpret_cast<std::uintptr_t>(open.get());
  for (int bit = 0; bit < 64; ++bit) {
    const HANDLE forged =
        reinterpret_cast<HANDLE>(value ^ (std::uintptr_t{1} << bit));
    if (forged == INVALID_HANDLE_VALUE || forged == nullptr) continue;
    SCOPED_TRACE(testing::Message() << "bit " << bit);
    expectEveryCallRefuses(forged);
    EXPECT_EQ(CloseHandle(forged), FALSE);
  }
  LARGE_INTEGER size;
  EXPECT_EQ(GetFileSizeEx(open.get(), &size), TRUE);
  EXPECT_EQ(readWholeFile(file_), "aaaa");
}

// A read racing with the close of its handle either happens before the close
// or fails; it never lands on the file opened next, which takes the closed
// handle's slot and descriptor number. Through the table's seams the read is
// held inside its call, after it took the slot and before it reads, while
// another thread closes the handle and opens the next file: the close must
// wait for the read, so the read still finds the first file.
TEST_F(Win32FileHandleConcurrencyTest,
       AReadRacingACloseNeverReachesTheNextFile) {
  const std::string other = childPath(dir_, "b.bin");
  ASSERT_TRUE(writeWholeFile(other, "bbbb"));
  HeldCall held;
  const HANDLE handle = openLikeStream(file_, GENERIC_READ);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  held.arm();
  char byte = 0;
  DWORD read = 0;
  BOOL readOk = FALSE;
  std::thread reader(
      [&] { readOk = ReadFile(handle, &byte, 1, &read, nullptr); });
  held.waitUntilInside();
  std::atomic<bool> closerDone{false};
  BOOL closed = FALSE;
  HANDLE next = INVALID_HANDLE_VALUE;
  std::thread closer([&] {
    closed = CloseHandle(handle);
    next = openLikeStream(other, GENERIC_READ);
    closerDone.store(true);
  });
  // Either the close waits for the read, as it must, or it has already
  // closed the descriptor and the next file has taken its number.
  while (!held.closeWaited() && !closerDone.load()) std::this_thread::yield();
  held.release();
  reader.join();
  closer.join();
  EXPECT_TRUE(held.closeWaited()) << "the close did not wait for the read";
  EXPECT_EQ(readOk, TRUE);
  EXPECT_EQ(std::string(&byte, read), "a");
  EXPECT_EQ(closed, TRUE);
  ASSERT_NE(next, INVALID_HANDLE_VALUE);
  expectEveryCallRefuses(handle);
  EXPECT_EQ(CloseHandle(next), TRUE);
}

// Without the seams: one reader keeps reading through the current handle
// while each round closes it and opens the next file.
TEST_F(Win32FileHandleConcurrencyTest, ReadsRacingClosesNeverReachTheNextFile) {
  constexpr int kRounds = 20000;
  const std::string other = childPath(dir_, "b.bin");
  ASSERT_TRUE(writeWholeFile(other, "bbbb"));
  std::atomic<HANDLE> target{nullptr};
  std::atomic<HANDLE> read_through{nullptr};
  std::atomic<HANDLE> refused_through{nullptr};
  std::atomic<bool> stop{false};
  std::atomic<int> wrong_reads{0};
  std::atomic<DWORD> wrong_error{ERROR_SUCCESS};
  std::thread reader([&] {
    unsigned reads = 0;
    while (!stop.load()) {
      const HANDLE handle = target.load();
      // The reader yields now and then, so that the test stays quick where
      // both threads share one core.
      if (handle == nullptr || refused_through.load() == handle) {
        std::this_thread::yield();
        continue;
      }
      char byte = 0;
      DWORD read = 0;
      if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == 0 &&
          ReadFile(handle, &byte, 1, &read, nullptr)) {
        if (read != 1 || byte != 'a') wrong_reads.fetch_add(1);
        read_through.store(handle);
        if (++reads % 64 == 0) std::this_thread::yield();
      } else {
        if (GetLastError() != ERROR_INVALID_HANDLE) {
          wrong_error.store(GetLastError());
        }
        refused_through.store(handle);
      }
    }
  });
  for (int round = 0; round < kRounds && wrong_reads.load() == 0; ++round) {
    const HANDLE handle = openLikeStream(file_, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) break;
    target.store(handle);
    while (read_through.load() != handle && refused_through.load() != handle) {
      std::this_thread::yield();
    }
    if (read_through.load() != handle) {
      ADD_FAILURE() << "an open handle was refused";
      target.store(nullptr);
      CloseHandle(handle);
      break;
    }
    const BOOL closed = CloseHandle(handle);
    const ScopedHandle next(openLikeStream(other, GENERIC_READ));
    // Once this thread sees the handle refused, the reader will too.
    LARGE_INTEGER size;
    const bool refused = !GetFileSizeEx(handle, &size);
    while (refused && refused_through.load() != handle &&
           wrong_reads.load() == 0) {
      std::this_thread::yield();
    }
    target.store(nullptr);
    EXPECT_EQ(closed, TRUE);
    EXPECT_TRUE(next.valid());
    if (!refused) {
      ADD_FAILURE() << "a closed handle still works";
      break;
    }
  }
  stop.store(true);
  reader.join();
  EXPECT_EQ(wrong_reads.load(), 0);
  EXPECT_EQ(wrong_error.load(), ERROR_SUCCESS);
}

// Real Windows accepts these (or faults on them); the layer refuses what the
// stream never passes.
TEST_F(Win32FileHandleTest, RefusesArgumentsTheStreamNeverPasses) {
  const ScopedHandle file(openLikeStream(file_, GENERIC_READ | GENERIC_WRITE));
  ASSERT_TRUE(file.valid());
  const HANDLE h = file.get();
  int overlapped_storage[8] = {};
  const LPOVERLAPPED overlapped =
      reinterpret_cast<LPOVERLAPPED>(overlapped_storage);
  char buffer[4];
  DWORD count = 0;
  LONG high = 0;
  struct Case {
    const char* label;
    std::function<bool()> fails;
  };
  const Case cases[] = {
      {"read overlapped",
       [&] { return !ReadFile(h, buffer, 4, &count, overlapped); }},
      {"read without count",
       [&] { return !ReadFile(h, buffer, 4, nullptr, nullptr); }},
      {"read into null",
       [&] { return !ReadFile(h, nullptr, 4, &count, nullptr); }},
      {"write overlapped",
       [&] { return !WriteFile(h, "x", 1, &count, overlapped); }},
      {"write without count",
       [&] { return !WriteFile(h, "x", 1, nullptr, nullptr); }},
      {"write from null",
       [&] { return !WriteFile(h, nullptr, 1, &count, nullptr); }},
      {"seek with high part",
       [&] {
         return SetFilePointer(h, 0, &high, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER;
       }},
      {"seek from current",
       [&] {
         return SetFilePointer(h, 0, nullptr, FILE_CURRENT) ==
                INVALID_SET_FILE_POINTER;
       }},
      {"seek from end",
       [&] {
         return SetFilePointer(h, 0, nullptr, FILE_END) ==
                INVALID_SET_FILE_POINTER;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(readWholeFile(file_), "aaaa");
}
#endif  // !defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
