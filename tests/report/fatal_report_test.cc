#include "report/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

#include "recording_diagnostics.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

class FatalReportTest : public ::testing::Test {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }
};

TEST_F(FatalReportTest, CallsFatalThenLogWithTheFixedConstants) {
  const ReportSite site{"some/source", 42, "kest::tarnix::zeb::Some::where"};
  reportFatal(site, "Bitmap not found [bitmap=%d]", 5);

  const std::vector<zeb_test::DiagnosticsCall> calls =
      zeb_test::recordedCalls();
  // Fatal here, since the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, zeb_test::DiagnosticsCall::kFatal);
  EXPECT_EQ(calls[0].severity, 1);
  EXPECT_EQ(calls[0].code, 11504);
  EXPECT_EQ(calls[0].format, "%s");
  EXPECT_EQ(calls[0].message, "Bitmap not found [bitmap=5]");
  EXPECT_EQ(calls[1].kind, zeb_test::DiagnosticsCall::kLog);
  EXPECT_EQ(calls[1].file, "some/source");
  EXPECT_EQ(calls[1].line, 42);
  EXPECT_EQ(calls[1].function, "kest::tarnix::zeb::Some::where");
  EXPECT_EQ(calls[1].component, "ZEB");
  // The shared token ties the log entry to its fatal call.
  EXPECT_EQ(calls[1].token, calls[0].token);
}

TEST_F(FatalReportTest, APercentInAValueReachesTheDiagnosticsUnchanged) {
  // Used as a format itself, the finished message would have its %% collapsed to % and %d would
  // read a missing argument.
  reportFatal(ReportSite{"f", 1, "g"}, "[name=%s]", std::string("%d%s%%.gray"));
  const std::vector<zeb_test::Report> reports = zeb_test::recordedReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].format, "%s");
  EXPECT_EQ(reports[0].message, "[name=%d%s%%.gray]");
}

TEST_F(FatalReportTest, AMessageThatDoesNotFitIsReportedAsTheFallback) {
  // 10000 characters exceed the 8191 that formatMessage keeps whole.
  reportFatal(ReportSite{"f", 1, "g"}, "%s", std::string(10000, 'z'));
  const std::vector<zeb_test::Report> reports = zeb_test::recordedReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message,
            "<malformed format string, incorrect number of arguments or msg "
            "doesn't fit in buffer>");
  EXPECT_TRUE(reports[0].logged);
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
