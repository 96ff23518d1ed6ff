// Expectations on recorded reports: every field a host can see.
#ifndef TESTS_SUPPORT_REPORT_MATCHERS_H_
#define TESTS_SUPPORT_REPORT_MATCHERS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_reports.h"
#include "recording_diagnostics.h"

namespace zeb_test {

// Checks each report against the expected one, including the constants
// every report carries, and that nothing else was reported.
inline void expectReports(const std::vector<ExpectedReport>& expected) {
  const std::vector<Report> reports = recordedReports();
  ASSERT_EQ(reports.size(), expected.size())
      << "reports made:" << reportMessages(reports);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("report " + std::to_string(i) + ": " + expected[i].message);
    EXPECT_EQ(reportDifference(reports[i], expected[i]), "");
  }
}

inline void expectNoReports() { expectReports({}); }

}  // namespace zeb_test

#endif  // TESTS_SUPPORT_REPORT_MATCHERS_H_
