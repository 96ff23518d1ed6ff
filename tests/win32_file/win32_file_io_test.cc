/*
 * Exercises ReadFile, WriteFile and SetFilePointer on handles to real files, checking the results,
 * byte counts and last-error codes. The fixture writes a ten-byte file into a scratch directory
 * before each test, and the tests open it with openLikeStream. What a handle did is then judged by
 * reading through it again or by reading the whole file by path. The tests that need a device
 * without space or a file size limit run only outside Windows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

namespace win32_file_test {
namespace {

constexpr char kContents[] = "0123456789";
// sizeof counts the terminating NUL as well, so 11 - 1 gives the 10 bytes the file holds.
constexpr DWORD kSize = sizeof(kContents) - 1;

class Win32FileIoTest : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a file that
  // was not written.
  void SetUp() override { ASSERT_TRUE(writeWholeFile(file_, kContents)); }

  // Seeks to `position` and reads up to `count` bytes; fails the test when
  // either call fails.
  static std::string readAt(HANDLE handle, LONG position, DWORD count) {
    EXPECT_EQ(SetFilePointer(handle, position, nullptr, FILE_BEGIN),
              static_cast<DWORD>(position));
    return readNext(handle, count);
  }

  // Reads from wherever the handle's pointer stands, so consecutive calls show how far each read
  // moved it. The 0xEE filler makes bytes that were counted but never stored differ from the
  // expected text. The starting count 0xBAD (2989) is above every count asked for here, so a call
  // that leaves it unset fails the check against `count`.
  static std::string readNext(HANDLE handle, DWORD count) {
    std::string buffer(count, '\xEE');
    DWORD read = 0xBADu;
    EXPECT_EQ(ReadFile(handle, buffer.data(), count, &read, nullptr), TRUE)
        << GetLastError();
    EXPECT_LE(read, count);
    // An excessive count would make resize() grow the string with invented bytes; it yields an
    // empty string instead.
    buffer.resize(read <= count ? read : 0);
    return buffer;
  }

  // Returns void because the ASSERT macros leave the function with a plain return. A failure
  // therefore ends only this helper, and the calling test goes on.
  static void writeAt(HANDLE handle, LONG position, const std::string& data) {
    ASSERT_EQ(SetFilePointer(handle, position, nullptr, FILE_BEGIN),
              static_cast<DWORD>(position));
    DWORD written = 0;
    ASSERT_EQ(WriteFile(handle, data.data(), static_cast<DWORD>(data.size()),
                        &written, nullptr),
              TRUE)
        << GetLastError();
    EXPECT_EQ(written, data.size());
  }

  // Must stay declared before file_, whose initializer uses it: members are initialized in
  // declaration order.
  zeb_test::ScratchDirectory dir_{kScratchPrefix};
  const std::string file_ = childPath(dir_, "data.bin");
};

TEST_F(Win32FileIoTest, ReadStopsShortAtTheEndOfTheFile) {
  struct Case {
    LONG position;
    DWORD count;
    const char* expected;
  };
  // A read gives the smaller of `count` and what is left: at 6 with 100 asked, 10 - 6 = 4 bytes.
  // Starting at the end (10) or past it (50) is still a success with zero bytes, not an error.
  const Case cases[] = {
      {0, kSize, "0123456789"},
      {3, 4, "3456"},
      {6, 100, "6789"},
      {10, 1, ""},
      {50, 8, ""},
      {0, 0, ""},
  };
  const ScopedHandle handle(openLikeStream(file_, GENERIC_READ));
  ASSERT_TRUE(handle.valid());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "at " << c.position << " read " << c.count);
    EXPECT_EQ(readAt(handle.get(), c.position, c.count), c.expected);
  }
}

TEST_F(Win32FileIoTest, EachHandleHasItsOwnFilePointer) {
  const ScopedHandle first(openLikeStream(file_, GENERIC_READ));
  const ScopedHandle second(openLikeStream(file_, GENERIC_READ));
  ASSERT_TRUE(first.valid());
  ASSERT_TRUE(second.valid());
  // The interleaving is the point: the first pointer goes 0, 3, 6, 10 and the second 0, 3, 5. With
  // a shared pointer the second handle's first read would give "345".
  EXPECT_EQ(readNext(first.get(), 3), "012");
  EXPECT_EQ(readNext(second.get(), 3), "012");
  EXPECT_EQ(readNext(first.get(), 3), "345");
  EXPECT_EQ(readNext(first.get(), 10), "6789");
  EXPECT_EQ(readNext(second.get(), 2), "34");
}

TEST_F(Win32FileIoTest, WritesLandWhereThePointerIsAndGrowTheFile) {
  {
    const ScopedHandle handle(
        openLikeStream(file_, GENERIC_READ | GENERIC_WRITE));
    ASSERT_TRUE(handle.valid());
    writeAt(handle.get(), 2, "ab");
    // The pointer moved past the write; beyond the end the gap reads as
    // zeros.
    DWORD written = 0;
    ASSERT_EQ(WriteFile(handle.get(), "c", 1, &written, nullptr), TRUE);
    writeAt(handle.get(), 14, "xy");
    // "ab" fills 2 and 3, "c" lands on 4, and "xy" on 14 and 15 leaves a gap at 10 to 13. The
    // length 16 must be given, since a string built from the literal alone would stop at its first
    // NUL.
    EXPECT_EQ(readAt(handle.get(), 0, 100),
              std::string("01abc56789\0\0\0\0xy", 16));
  }
  EXPECT_EQ(readWholeFile(file_), std::string("01abc56789\0\0\0\0xy", 16));
}

TEST_F(Win32FileIoTest, AnEmptyWriteChangesNothing) {
  {
    const ScopedHandle handle(openLikeStream(file_, GENERIC_WRITE));
    ASSERT_TRUE(handle.valid());
    // Starts nonzero so that the check shows the call itself stores 0.
    DWORD written = 7;
    EXPECT_EQ(WriteFile(handle.get(), "", 0, &written, nullptr), TRUE);
    EXPECT_EQ(written, 0u);
  }
  EXPECT_EQ(readWholeFile(file_), kContents);
}

TEST_F(Win32FileIoTest, AccessTheHandleLacksIsDenied) {
  {
    const ScopedHandle write_only(openLikeStream(file_, GENERIC_WRITE));
    ASSERT_TRUE(write_only.valid());
    char buffer[4];
    DWORD read = 7;
    // Clears the code so that the one checked below must come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(
        ReadFile(write_only.get(), buffer, sizeof(buffer), &read, nullptr),
        FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read, 0u);
  }
  {
    const ScopedHandle read_only(openLikeStream(file_, GENERIC_READ));
    ASSERT_TRUE(read_only.valid());
    DWORD written = 7;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WriteFile(read_only.get(), "zz", 2, &written, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(written, 0u);
  }
  EXPECT_EQ(readWholeFile(file_), kContents);
}

TEST_F(Win32FileIoTest, SeekReturnsTheNewPositionAlsoBeyondTheEnd) {
  const LONG positions[] = {0, 9, 10, 1000, LONG{INT32_MAX}};
  const ScopedHandle handle(openLikeStream(file_, GENERIC_READ));
  ASSERT_TRUE(handle.valid());
  for (const LONG position : positions) {
    SCOPED_TRACE(position);
    EXPECT_EQ(SetFilePointer(handle.get(), position, nullptr, FILE_BEGIN),
              static_cast<DWORD>(position));
  }
  // None of the far seeks spoiled the handle: back at 9, one byte of the file is left.
  EXPECT_EQ(readAt(handle.get(), 9, 5), "9");
}

TEST_F(Win32FileIoTest, NegativeSeekFailsAndKeepsThePosition) {
  const LONG distances[] = {-1, -10, LONG{INT32_MIN}};
  const ScopedHandle handle(openLikeStream(file_, GENERIC_READ));
  ASSERT_TRUE(handle.valid());
  // A start other than 0 tells a kept position from a reset one: the read at the end gives "45"
  // from 4, but would give "01" from 0.
  ASSERT_EQ(SetFilePointer(handle.get(), 4, nullptr, FILE_BEGIN), 4u);
  for (const LONG distance : distances) {
    SCOPED_TRACE(distance);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetFilePointer(handle.get(), distance, nullptr, FILE_BEGIN),
              INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  }
  EXPECT_EQ(readNext(handle.get(), 2), "45");
}

#if defined(_WIN32)
TEST_F(Win32FileIoTest, WriteToAFullDevice) {
  GTEST_SKIP() << "Windows has no always-full device to write to";
}
#else
TEST_F(Win32FileIoTest, WriteToAFullDevice) {
  // /dev/full can be opened like a file, but every write to it fails for lack of space.
  const ScopedHandle full(openLikeStream("/dev/full", GENERIC_WRITE));
  ASSERT_TRUE(full.valid()) << GetLastError();
  DWORD written = 7;
  EXPECT_EQ(WriteFile(full.get(), "data", 4, &written, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(written, 0u);
}

// A file size limit makes write() stop part-way and then fail, which is
// what running out of space looks like; Windows has no such limit.
TEST_F(Win32FileIoTest, AFailedWriteReportsWhatItWroteBeforeTheFailure) {
  // 4196 bytes, below the 12288 to be written, so the write has to fail after a part is stored. As
  // it is no multiple of 4096, a count kept in whole blocks would not match.
  constexpr rlim_t kLimit = 4096 + 100;
  const std::string big = childPath(dir_, "big.bin");
  ASSERT_TRUE(writeWholeFile(big, ""));
  const ScopedHandle handle(openLikeStream(big, GENERIC_WRITE));
  ASSERT_TRUE(handle.valid());
  const std::string data(3 * 4096, 'w');

  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
  // again.
  rlimit limited = saved;
  limited.rlim_cur = kLimit;
  struct sigaction ignore = {};
  // By default SIGXFSZ ends the process; ignored, it lets write() fail with an error code instead.
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved_action;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &saved_action), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  DWORD written = 0;
  const BOOL result =
      WriteFile(handle.get(), data.data(), static_cast<DWORD>(data.size()),
                &written, nullptr);
  // Taken before the restoring calls and the checks, which might change it. The limit covers the
  // whole process, so it is lifted before any check can print or log, and before the signal gets
  // its old action back.
  const DWORD error = GetLastError();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &saved_action, nullptr);

  EXPECT_EQ(result, FALSE);
  EXPECT_EQ(error, ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(written, kLimit);
  EXPECT_EQ(readWholeFile(big).size(), kLimit);
}
#endif  // defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
