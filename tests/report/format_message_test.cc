#include "report/format_message.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <cwchar>
#include <vector>

#include "kest/iface/zebi/bitmap_info.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

const char kFallback[] =
    "<malformed format string, incorrect number of arguments or msg doesn't "
    "fit in buffer>";

TEST(FormatMessageTest, FillsPlaceholdersFromEachKindOfValue) {
  EXPECT_EQ(formatMessage(std::string("Bitmap not found [bitmap=%d]"), -17),
            "Bitmap not found [bitmap=-17]");
  EXPECT_EQ(
      formatMessage(std::string("[type=%d]"), iface::zebi::kBitmapTypeYcc),
      "[type=7]");
  EXPECT_EQ(formatMessage(std::string("[name=%s, access=%s, reason=%d]"),
                          std::string("a/b.gray"), "write", 32),
            "[name=a/b.gray, access=write, reason=32]");
  EXPECT_EQ(formatMessage(std::string("Stream too large")), "Stream too large");
}

TEST(FormatMessageTest, FallbackTextIsExactly85Characters) {
  EXPECT_EQ(std::string(kFallback).size(), 85u);
}

TEST(FormatMessageTest, KeepsAMessageOf8191CharactersWhole) {
  const std::string value(8191 - 2, 'x');
  const std::string message = formatMessage(std::string("[%s]"), value);
  EXPECT_EQ(message.size(), 8191u);
  EXPECT_EQ(message, "[" + value + "]");
}

TEST(FormatMessageTest, ReplacesAMessageOf8192OrMoreWholeByTheFallback) {
  for (const std::size_t length :
       {std::size_t{8192}, std::size_t{8193}, std::size_t{20000}}) {
    const std::string value(length - 2, 'x');
    EXPECT_EQ(formatMessage(std::string("[%s]"), value), kFallback) << length;
  }
}

TEST(FormatMessageTest, AFormattingErrorGivesTheFallback) {
#if defined(_WIN32)
  // mingw's printf has no input that makes it fail: it prints a wide
  // character it cannot convert as nothing, and crashes on widths past
  // INT_MAX. The branch taken is the same one as for a text that does not
  // fit, which the tests above cover on Windows.
  GTEST_SKIP() << "no failing input for mingw's snprintf";
#else
  // A lone surrogate cannot be converted to a narrow character: snprintf
  // returns -1.
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0xD800), 0};
  EXPECT_EQ(formatMessage(std::string("[%ls]"), unconvertible), kFallback);
#endif
}

TEST(FormatMessageTest, APercentInsideAValueIsNotInterpreted) {
  EXPECT_EQ(
      formatMessage(std::string("[name=%s]"), std::string("C:/%d%s%n.gray")),
      "[name=C:/%d%s%n.gray]");
}

TEST(FormatMessageConcurrencyTest, ConcurrentFirstCallsAllGetTheFallback) {
  // An instantiation no other test uses, first called by several threads at
  // once; under ThreadSanitizer this also shows its one construction is safe.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] {
      results[i] = formatMessage(std::string(9000, 'y'), 1.5, 2.5);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, kFallback);
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
