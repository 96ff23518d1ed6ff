// Formats a report message into a bounded stack buffer. A message that does
// not fit, or a format that fails, becomes one fixed fallback text instead of
// a message cut short.
#ifndef TARNIX_ZEB_STORAGE_SRC_REPORT_FORMAT_MESSAGE_H_
#define TARNIX_ZEB_STORAGE_SRC_REPORT_FORMAT_MESSAGE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

namespace kest {
namespace tarnix {
namespace zeb {

inline constexpr std::size_t kMessageBufferSize = 8192;

namespace format_detail {

inline const char* formatArg(const std::string& value) { return value.c_str(); }

template <typename T>
auto formatArg(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<std::underlying_type_t<T>>(value);
  } else {
    return value;
  }
}

}  // namespace format_detail

template <typename... Values>
std::string formatMessage(const std::string& format, const Values&... values) {
  // One copy per instantiation, built on first use; a construction that
  // throws is tried again by the next call.
  static const std::string fallback(
      "<malformed format string, incorrect number of arguments or msg doesn't "
      "fit in buffer>");
  char buffer[kMessageBufferSize];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
  const int length = std::snprintf(buffer, sizeof buffer, format.c_str(),
                                   format_detail::formatArg(values)...);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  // Negative (a formatting error) turns into a huge unsigned value here.
  if (static_cast<std::uint32_t>(length) > kMessageBufferSize - 1) {
    return fallback;
  }
  return std::string(buffer);
}

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_SRC_REPORT_FORMAT_MESSAGE_H_
