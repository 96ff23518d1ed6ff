// Expectations on recorded reports: every field a host can see.
#ifndef TESTS_STORAGE_REPORT_MATCHERS_H_
#define TESTS_STORAGE_REPORT_MATCHERS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_diagnostics.h"

namespace zeb_test {

struct ExpectedReport {
  std::string message;
  std::string file;
  int line;
  std::string function;
};

inline const char kStorageSource[] = "tarnix/zeb/storage/src/zeb_storage_win32";
inline const char kStreamSource[] = "tarnix/zeb/storage/src/zeb_stream_win32";

// Checks each report against the expected one, including the constants
// every report carries, and that nothing else was reported.
inline void expectReports(const std::vector<ExpectedReport>& expected) {
  const std::vector<Report> reports = recordedReports();
  ASSERT_EQ(reports.size(), expected.size()) << [&reports] {
    std::string all;
    for (const Report& report : reports) all += "\n  " + report.message;
    return "reports made:" + all;
  }();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("report " + std::to_string(i) + ": " + expected[i].message);
    EXPECT_EQ(reports[i].message, expected[i].message);
    EXPECT_EQ(reports[i].file, expected[i].file);
    EXPECT_EQ(reports[i].line, expected[i].line);
    EXPECT_EQ(reports[i].function, expected[i].function);
    EXPECT_EQ(reports[i].component, "ZEB");
    EXPECT_EQ(reports[i].severity, 1);
    EXPECT_EQ(reports[i].code, 11504);
    EXPECT_EQ(reports[i].format, "%s");
    EXPECT_TRUE(reports[i].logged);
    EXPECT_TRUE(reports[i].tokenPassedOn);
  }
}

inline void expectNoReports() { expectReports({}); }

}  // namespace zeb_test

#endif  // TESTS_STORAGE_REPORT_MATCHERS_H_
