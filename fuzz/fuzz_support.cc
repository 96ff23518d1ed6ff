#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "recording_diagnostics.h"

namespace zeb_fuzz {
namespace {

std::string& currentInput() {
  static std::string* input = new std::string();  // outlives every caller
  return *input;
}

}  // namespace

void setCurrentInput(const std::uint8_t* data, std::size_t size) {
  currentInput().assign(reinterpret_cast<const char*>(data), size);
}

void fail(const char* file, int line, const std::string& what) {
  const std::string& input = currentInput();
  std::fprintf(stderr, "%s:%d: %s\n", file, line, what.c_str());
  // A long input is shown by its head; the whole of it is in the finding.
  const std::string head = input.substr(0, 512);
  std::fprintf(stderr, "input (%lu bytes): \"%s\"%s\n",
               static_cast<unsigned long>(input.size()),
               escaped(head).c_str(), head.size() < input.size() ? "..." : "");
  std::fflush(stderr);
  std::abort();
}

std::string escaped(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

void checkReports(const std::vector<ExpectedReport>& expected) {
  const std::vector<zeb_test::Report> reports = zeb_test::recordedReports();
  ZEB_FUZZ_EXPECT_EQ(reports.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const zeb_test::Report& report = reports[i];
    ZEB_FUZZ_EXPECT_EQ(report.message, expected[i].message);
    ZEB_FUZZ_EXPECT_EQ(report.file, expected[i].file);
    ZEB_FUZZ_EXPECT_EQ(report.line, expected[i].line);
    ZEB_FUZZ_EXPECT_EQ(report.function, expected[i].function);
    ZEB_FUZZ_EXPECT_EQ(report.component, "ZEB");
    ZEB_FUZZ_EXPECT_EQ(report.severity, 1);
    ZEB_FUZZ_EXPECT_EQ(report.code, 11504);
    ZEB_FUZZ_EXPECT_EQ(report.format, "%s");
    ZEB_FUZZ_CHECK(report.logged);
    ZEB_FUZZ_CHECK(report.tokenPassedOn);
  }
}

}  // namespace zeb_fuzz
