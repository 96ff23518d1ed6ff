// Drives the report path with arbitrary values: each of the library's
// message formats with arbitrary numbers and texts (empty, very long, full of
// "%"), and arbitrary texts as the format itself. The message must be the
// whole formatted text, or the fallback text when that would not fit in
// 8191 characters, never a text cut short; it reaches the diagnostics
// library as the value of "%s" with the fixed constants and the site.
//
// Input: a case byte, a two-byte length to which the text is repeated (0:
// as it is), four 32-bit numbers, a byte that chooses the site's file, then
// the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "recording_diagnostics.h"
#include "report/fatal_report.h"

namespace {

using kest::iface::zebi::BitmapType;
using kest::tarnix::zeb::formatMessage;
using kest::tarnix::zeb::reportFatal;
using kest::tarnix::zeb::ReportSite;

// The messages without placeholders.
constexpr const char* kPlainMessages[] = {
    "Failed to get the stream size",
    "Stream too large",
    "GetFileAttributesEx call failed.",
    "Unsupported file size (does not fit in a single dword).",
    "Failed to seek in file",
    "Incorrect file pointer",
    "Could not close file",
    "File stream not yet opened.",
};
constexpr std::size_t kPlainCount =
    sizeof kPlainMessages / sizeof kPlainMessages[0];

// What "%s" makes of a string: its characters up to the first zero byte.
std::string asC(const std::string& text) { return std::string(text.c_str()); }

std::string expectedMessage(const std::string& formatted) {
  return formatted.size() <= zeb_fuzz::kLongestMessage
             ? formatted
             : zeb_fuzz::kFallbackText;
}

// `text` repeated to `length` characters; unchanged for length 0.
std::string repeatedTo(const std::string& text, std::size_t length) {
  if (length == 0 || text.empty()) return text;
  std::string out;
  out.reserve(length);
  while (out.size() < length) out += text;
  out.resize(length);
  return out;
}

// A format whose output is `text`: every "%" doubled.
std::string asFormat(const std::string& text) {
  std::string format;
  for (const char c : text) {
    format += c;
    if (c == '%') format += '%';
  }
  return format;
}

class ReportCheck {
 public:
  explicit ReportCheck(const ReportSite& site) : site_(site) {}

  // Checks formatMessage's result and the one report of reportFatal.
  template <typename... Values>
  void check(const std::string& expectedText, const char* format,
             const Values&... values) {
    const std::string expected = expectedMessage(expectedText);
    ZEB_FUZZ_EXPECT_EQ(formatMessage(std::string(format), values...), expected);
    zeb_test::clearRecordedCalls();
    reportFatal(site_, format, values...);
    zeb_fuzz::checkReports(
        {{expected, site_.file, site_.line, site_.function}});
    zeb_test::clearRecordedCalls();
  }

 private:
  ReportSite site_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  zeb_fuzz::setCurrentInput(data, size);
  zeb_fuzz::InputReader input(data, size);
  const std::uint8_t kind = input.nextByte();
  const std::size_t length = input.nextUint(2);
  const int a = input.nextInt();
  const int b = input.nextInt();
  const int c = input.nextInt();
  const int d = input.nextInt();
  const bool textAsSiteFile = (input.nextByte() & 1) != 0;
  const std::string text = repeatedTo(input.rest(), length);

  // The site's strings are passed on as they are, "%" and all.
  const std::string siteFile =
      textAsSiteFile ? asC(text) : std::string(zeb_test::kStorageSource);
  ReportCheck report(
      ReportSite{siteFile.c_str(), c, "kest::tarnix::zeb::Fuzzed::site"});

  switch (kind % 9) {
    case 0: {
      // The text itself as the format, with no values.
      const std::string format = asFormat(text);
      report.check(asC(text), format.c_str());
      break;
    }
    case 1: {
      const char* access = (a & 1) != 0 ? "write" : "read";
      report.check("Could not open file [name=" + asC(text) + ", access=" +
                       access + ", reason=" + std::to_string(b) + "]",
                   "Could not open file [name=%s, access=%s, reason=%d]", text,
                   access, b);
      break;
    }
    case 2:
      report.check("Not a bitmap file name [name=" + asC(text) + "]",
                   "Not a bitmap file name [name=%s]", text);
      break;
    case 3:
      report.check("Cannot open file with fileid:" + std::to_string(a) +
                       " , bitmapid:" + std::to_string(b) + " ",
                   "Cannot open file with fileid:%d , bitmapid:%d ", a, b);
      break;
    case 4:
      report.check("Could not read from file [size=" + std::to_string(a) +
                       "] Errorcode: " + std::to_string(b),
                   "Could not read from file [size=%d] Errorcode: %d", a, b);
      break;
    case 5:
      report.check("Could not write to file [size=" + std::to_string(a) +
                       ", written=" + std::to_string(b) + "] result=" +
                       std::to_string(c) + " Errorcode: " + std::to_string(d),
                   "Could not write to file [size=%d, written=%d] result=%d "
                   "Errorcode: %d",
                   a, b, c, d);
      break;
    case 6:
      report.check("Unsupported bitmap type [type=" + std::to_string(a) + "]",
                   "Unsupported bitmap type [type=%d]",
                   static_cast<BitmapType>(a));
      break;
    case 7:
      report.check("Bitmap not found [bitmap=" + std::to_string(a) + "]",
                   "Bitmap not found [bitmap=%d]", a);
      break;
    default: {
      const char* message =
          kPlainMessages[static_cast<std::uint32_t>(a) % kPlainCount];
      report.check(message, message);
      break;
    }
  }
  return 0;
}
