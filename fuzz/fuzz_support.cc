/*
 * Keeps a copy of the current input in one process-wide string, which fail prints before aborting,
 * so a target has to call setCurrentInput before its first check.
 */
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
  // Copies by size, so zero bytes inside the input are kept.
  currentInput().assign(reinterpret_cast<const char*>(data), size);
}

void fail(const char* file, int line, const std::string& what) {
  const std::string& input = currentInput();
  std::fprintf(stderr, "%s:%d: %s\n", file, line, what.c_str());
  // A long input is shown by its head; the whole of it is in the finding.
  const std::string head = input.substr(0, 512);
  // For 600 bytes this prints the full size, the first 512 bytes escaped, then "...".
  std::fprintf(stderr, "input (%lu bytes): \"%s\"%s\n",
               static_cast<unsigned long>(input.size()), escaped(head).c_str(),
               head.size() < input.size() ? "..." : "");
  std::fflush(stderr);
  std::abort();
}

void checkReports(const std::vector<ExpectedReport>& expected) {
  const std::vector<zeb_test::Report> reports = zeb_test::recordedReports();
  // Comparing the counts first keeps reports[i] in range below, since a mismatch ends in fail,
  // which never returns.
  ZEB_FUZZ_EXPECT_EQ(reports.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string difference =
        zeb_test::reportDifference(reports[i], expected[i]);
    if (!difference.empty()) {
      fail(__FILE__, __LINE__,
           "report " + std::to_string(i) + " differs:\n" + difference);
    }
  }
}

}  // namespace zeb_fuzz
