/*
 * Turns the diagnostics library's running count of failures into a count for one stretch of work,
 * by remembering a starting value and subtracting it, and throws when the difference is not zero.
 */
#include "base/reports.h"

#include "base/errors.h"
#include "vam_qor.h"

namespace zeb_tool {

ReportWatch::ReportWatch() : start_(vam_qor_report_count()) {}

std::uint64_t ReportWatch::count() const {
  return vam_qor_report_count() - start_;
}

void ReportWatch::reset() { start_ = vam_qor_report_count(); }

void ReportWatch::check(const std::string& what) const {
  const std::uint64_t reports = count();
  if (reports != 0) {
    throw LibraryReported("the library reported " + std::to_string(reports) +
                          (reports == 1 ? " failure" : " failures") +
                          " while " + what + " (see above)");
  }
}

}  // namespace zeb_tool
