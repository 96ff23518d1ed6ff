// The one way the library tells a failure: format the message, then hand it
// to the diagnostics library as a fatal report at a fixed source location.
#ifndef TARNIX_ZEB_STORAGE_SRC_REPORT_FATAL_REPORT_H_
#define TARNIX_ZEB_STORAGE_SRC_REPORT_FATAL_REPORT_H_

#include <string>

#include "report/format_message.h"

namespace kest {
namespace tarnix {
namespace zeb {

// Where a report is made. Lines are fixed numbers that hosts map to actions,
// not __LINE__, so moving code never changes what a host sees.
struct ReportSite {
  const char* file;
  int line;
  const char* function;
};

inline constexpr int kReportSeverity = 1;
inline constexpr int kReportCode = 11504;
inline constexpr const char kReportComponent[] = "ZEB";

// Calls vam_qor_fatal(1, 11504, "%s", message), then vam_qor_log with the
// site, "ZEB" and the value vam_qor_fatal returned.
void raiseFatalReport(const ReportSite& site, const std::string& message);

template <typename... Values>
void reportFatal(const ReportSite& site, const char* messageFormat,
                 const Values&... values) {
  const std::string format(messageFormat);
  const std::string message = formatMessage(format, values...);
  raiseFatalReport(site, message);
}

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_SRC_REPORT_FATAL_REPORT_H_
