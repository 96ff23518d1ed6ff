#include "report/fatal_report.h"

#include <cstdint>

#include "vam_qor.h"

namespace kest {
namespace tarnix {
namespace zeb {

void raiseFatalReport(const ReportSite& site, const std::string& message) {
  // The message is always a value of "%s", never the format, so a '%' in a
  // path reaches the diagnostics library as it is.
  const std::uint64_t token =
      vam_qor_fatal(kReportSeverity, kReportCode, "%s", message.c_str());
  vam_qor_log(site.file, site.line, site.function, kReportComponent, token);
}

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
