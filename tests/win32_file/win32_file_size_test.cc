/*
 * Sets up files of known size, attributes and time, then compares them with what
 * GetFileAttributesExA and GetFileSizeEx report. The setup goes through the helpers of the test
 * utilities, so a failed ASSERT there points at the preparation and not at the layer. 64-bit
 * values come back as two 32-bit halves, which sizeOf and ticks join before a comparison. The
 * failure tests clear the last error first, so that the code they read belongs to the call under
 * test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

namespace win32_file_test {
namespace {

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1
// and low 1 give 0x100000001.
std::uint64_t sizeOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

std::uint64_t ticks(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

TEST(Win32FileSizeTest, SizesAroundThe31And32BitLimits) {
  // 0x80000000 turns negative in a signed 32-bit size, and 0x100000000 has a low half of 0, so
  // losing the high half would make that file look empty.
  const std::uint64_t sizes[] = {
      0, 10, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x100000000u, 0x100000001u,
  };
  for (const std::uint64_t size : sizes) {
    SCOPED_TRACE(size);
    zeb_test::ScratchDirectory dir{kScratchPrefix};
    const std::string file = childPath(dir, "sized.bin");
    ASSERT_TRUE(writeWholeFile(file, ""));
    ASSERT_TRUE(resizeFile(file, size));

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_EQ(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data),
              TRUE)
        << GetLastError();
    EXPECT_EQ(sizeOf(data), size);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // Both of the stream's ways to open a file can report its size.
    const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE};
    for (const DWORD access : accesses) {
      SCOPED_TRACE(accessName(access));
      // Scoped to one round: openLikeStream shares reading only, so the GENERIC_WRITE round would
      // be refused while the reader was still open.
      const ScopedHandle handle(openLikeStream(file, access));
      ASSERT_TRUE(handle.valid()) << GetLastError();
      LARGE_INTEGER opened;
      // No file has size -1, so a call that returns TRUE without filling in the size is noticed,
      // even for the empty file.
      opened.QuadPart = -1;
      ASSERT_EQ(GetFileSizeEx(handle.get(), &opened), TRUE) << GetLastError();
      EXPECT_EQ(opened.QuadPart, static_cast<std::int64_t>(size));
    }
  }
}

// On Linux stat() gives a directory a size of its own, often 4096, so passing st_size through
// would fail here.
TEST(Win32FileSizeTest, AFolderIsADirectoryWithoutSize) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  ASSERT_TRUE(
      writeWholeFile(childPath(dir, "inside.bin"), "keeps it non-empty"));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_EQ(GetFileAttributesExA(dir.path().string().c_str(),
                                 GetFileExInfoStandard, &data),
            TRUE);
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(sizeOf(data), 0u);
}

TEST(Win32FileSizeTest, AReadOnlyFileSaysSo) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  const std::string file = childPath(dir, "locked.bin");
  ASSERT_TRUE(writeWholeFile(file, "x"));
  // The false round shows that the attribute clears again, and it comes last because Windows
  // refuses to delete a read-only file.
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only);
    ASSERT_TRUE(setReadOnly(file, read_only));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_EQ(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data),
              TRUE);
    EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0,
              read_only);
  }
}

TEST(Win32FileSizeTest, LastWriteTimeCountsFrom1601In100NanosecondSteps) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  const std::string file = childPath(dir, "dated.bin");
  ASSERT_TRUE(writeWholeFile(file, "x"));
  // 2001-09-09 01:46:40.5 UTC, Unix time 1,000,000,000.5.
  ASSERT_TRUE(setLastWriteTime(file, 1000000000, 500000000));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_EQ(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data),
            TRUE);
  // 1601 to 1970 is 11,644,473,600 seconds; with 1,000,000,000 added that is 12,644,473,600
  // seconds, times 10,000,000 steps, plus 5,000,000 steps for the half second.
  EXPECT_EQ(ticks(data.ftLastWriteTime), 126444736005000000u);
}

TEST(Win32FileSizeTest, AMissingPathFailsLikeAnOpen) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  ASSERT_TRUE(writeWholeFile(childPath(dir, "data.bin"), "x"));
  struct Case {
    const char* name;
    DWORD error;
  };
  // Only a missing last part counts as file not found. A missing folder, or a plain file used as a
  // folder, is a path error.
  const Case cases[] = {
      {"absent.bin", ERROR_FILE_NOT_FOUND},
      {"absent/data.bin", ERROR_PATH_NOT_FOUND},
      {"data.bin/x", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Two neighbouring cases expect the same code, so a leftover error could otherwise pass for a
    // new one.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesExA(childPath(dir, c.name).c_str(),
                                   GetFileExInfoStandard, &data),
              FALSE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

#if !defined(_WIN32)
// Windows accepts other levels and may fault on null pointers; the layer
// refuses what the stream never passes.
TEST(Win32FileSizeTest, RefusesArgumentsTheStreamNeverPasses) {
  zeb_test::ScratchDirectory dir{kScratchPrefix};
  const std::string file = childPath(dir, "data.bin");
  ASSERT_TRUE(writeWholeFile(file, "x"));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // One argument is wrong at a time while the others are valid, so the refusal can only come from
  // that one.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesExA(nullptr, GetFileExInfoStandard, &data), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesExA(file.c_str(), GetFileExMaxInfoLevel, &data),
            FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, nullptr),
            FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  const ScopedHandle handle(openLikeStream(file, GENERIC_READ));
  ASSERT_TRUE(handle.valid());
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileSizeEx(handle.get(), nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
#endif  // !defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
