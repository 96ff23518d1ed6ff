// Shared pieces of the stream tests: the exact reports a stream makes, the
// Win32 error codes they carry, and large files made cheaply.
#ifndef TESTS_STREAM_STREAM_TEST_UTIL_H_
#define TESTS_STREAM_STREAM_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "expected_reports.h"
#include "support/report_matchers.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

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
using zeb_test::attributesFailed;
using zeb_test::closeFailed;
using zeb_test::incorrectPointer;
using zeb_test::notOpened;
using zeb_test::openFailed;
using zeb_test::readFailed;
using zeb_test::seekFailed;
using zeb_test::sizeOpenedFailed;
using zeb_test::streamTooLarge;
using zeb_test::unsupportedSize;
using zeb_test::writeFailed;

using zeb_test::readWholeFile;
using zeb_test::ScratchDirectory;

// Creates `name` in `directory` of `size` zero bytes without writing them (a
// sparse file), so sizes of several GiB cost neither time nor disk.
std::string makeSizedFile(const ScratchDirectory& directory,
                          const std::string& name, std::uint64_t size);

// Names each case of a table after its `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace stream_test

#endif  // TESTS_STREAM_STREAM_TEST_UTIL_H_
