// Shared pieces of the stream tests: the exact reports a stream makes, the
// Win32 error codes they carry, and a folder of files for one test.
#ifndef TESTS_STREAM_STREAM_TEST_UTIL_H_
#define TESTS_STREAM_STREAM_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "storage/report_matchers.h"

namespace stream_test {

using zeb_test::ExpectedReport;

// Win32 error codes as numbers, so that a wrong constant in the platform
// layer cannot make a test agree with it.
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorInvalidHandle = 6;
inline constexpr int kErrorSharingViolation = 32;
inline constexpr int kErrorInvalidParameter = 87;
inline constexpr int kErrorDiskFull = 112;

// Set before a call whose failure report carries whatever GetLastError
// holds, so that a code left unchanged is recognised.
inline constexpr int kUnchangedError = 4660;

inline constexpr std::uint64_t kLargestOpenedSize = 2147483647u;
inline constexpr std::uint64_t kTwoGiB = 2147483648u;
inline constexpr std::uint64_t kFourGiB = 4294967296u;

// Every report of the stream, with its exact text, line and function.
ExpectedReport sizeOpenedFailed();
ExpectedReport streamTooLarge();
ExpectedReport attributesFailed();
ExpectedReport unsupportedSize();
ExpectedReport seekFailed();
ExpectedReport incorrectPointer();
ExpectedReport readFailed(int size, int error);
ExpectedReport writeFailed(int size, int written, int result, int error);
ExpectedReport closeFailed();
ExpectedReport openFailed(const std::string& path, const std::string& access,
                          int reason);
ExpectedReport notOpened();

// A folder of its own for one test, removed with its files at the end; a
// file that cannot be removed (on Windows: one still open) fails the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of `name` in the folder; the file need not exist.
  std::string path(const std::string& name) const;
  // Creates `name` holding `contents` and returns its path.
  std::string makeFile(const std::string& name, const std::string& contents);
  // Creates `name` of `size` zero bytes without writing them (a sparse
  // file), so sizes of several GiB cost neither time nor disk.
  std::string makeSizedFile(const std::string& name, std::uint64_t size);
  std::string makeDirectory(const std::string& name);

 private:
  std::string path_;
};

std::string readWholeFile(const std::string& path);

// Names each case of a table after its `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace stream_test

#endif  // TESTS_STREAM_STREAM_TEST_UTIL_H_
