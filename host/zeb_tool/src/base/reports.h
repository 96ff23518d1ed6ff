// Tells whether the library made a fatal report while a command ran. The
// library never returns an error: it hands each failure to the diagnostics
// library (vam_qor), which prints it on standard error and counts it. A
// command compares the count before and after its library calls.
#ifndef HOST_ZEB_TOOL_SRC_BASE_REPORTS_H_
#define HOST_ZEB_TOOL_SRC_BASE_REPORTS_H_

#include <cstdint>
#include <string>

namespace zeb_tool {

class ReportWatch {
 public:
  ReportWatch();

  // Reports made since construction (or the last reset).
  std::uint64_t count() const;
  void reset();

  // Throws LibraryReported, naming `what`, when a report was made.
  void check(const std::string& what) const;

 private:
  std::uint64_t start_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_BASE_REPORTS_H_
