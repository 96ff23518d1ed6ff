// What the fuzz targets share: a check that stops the run with the failing
// input shown, and a comparison of the reports the recording diagnostics
// library saw with the reports expected, on the tests' own list of reports.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "expected_reports.h"

namespace zeb_fuzz {

// The fallback text of the message formatter, written out independently.
inline const char kFallbackText[] =
    "<malformed format string, incorrect number of arguments or msg doesn't "
    "fit in buffer>";

// The longest message that is reported whole.
inline constexpr std::size_t kLongestMessage = 8191;

// Reads an input from its start: little-endian numbers, then the rest as
// text. Bytes past the end read as zero.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  std::uint8_t nextByte() { return offset_ < size_ ? data_[offset_++] : 0; }
  std::uint32_t nextUint(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value |= static_cast<std::uint32_t>(nextByte()) << (8 * i);
    }
    return value;
  }
  int nextInt() {
    const std::uint32_t value = nextUint(4);
    return value <= 0x7FFFFFFFu ? static_cast<int>(value)
                                : -static_cast<int>(~value) -
                                      1;  // two's complement, no overflow
  }
  std::string rest() {
    const std::size_t start = offset_ < size_ ? offset_ : size_;
    offset_ = size_;
    return std::string(reinterpret_cast<const char*>(data_) + start,
                       size_ - start);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// Remembers the input being run, so that a failed check can show it.
void setCurrentInput(const std::uint8_t* data, std::size_t size);

// Prints what failed and the input, then aborts: libFuzzer keeps the input
// as a finding, and a replay test fails.
[[noreturn]] void fail(const char* file, int line, const std::string& what);

using zeb_test::escaped;

// Checks a value against the value expected; shows both when they differ.
#define ZEB_FUZZ_EXPECT_EQ(actual, expected)                            \
  do {                                                                  \
    if (!((actual) == (expected))) {                                    \
      ::zeb_fuzz::fail(__FILE__, __LINE__,                              \
                       std::string(#actual " == " #expected ": got ") + \
                           ::zeb_fuzz::show(actual) + ", expected " +   \
                           ::zeb_fuzz::show(expected));                 \
    }                                                                   \
  } while (0)

#define ZEB_FUZZ_CHECK(condition)                                  \
  do {                                                             \
    if (!(condition)) {                                            \
      ::zeb_fuzz::fail(__FILE__, __LINE__, "failed: " #condition); \
    }                                                              \
  } while (0)

inline std::string show(const std::string& text) {
  return "\"" + escaped(text) + "\"";
}
inline std::string show(const char* text) { return show(std::string(text)); }
inline std::string show(bool value) { return value ? "true" : "false"; }
template <typename T>
std::string show(const T& value) {
  return std::to_string(value);
}

using zeb_test::ExpectedReport;

// Checks that exactly the `expected` reports were made since the recorder
// was last cleared, each with its message, site and the constants every
// report carries.
void checkReports(const std::vector<ExpectedReport>& expected);

}  // namespace zeb_fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
