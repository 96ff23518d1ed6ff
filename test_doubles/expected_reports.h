// The reports the library makes, each with its exact text, source file,
// line and function, and a comparison of recorded reports with expected
// ones. Free of any test framework, so the unit tests and the fuzz targets
// share one list.
#ifndef TESTING_EXPECTED_REPORTS_H_
#define TESTING_EXPECTED_REPORTS_H_

#include <string>
#include <vector>

#include "recording_diagnostics.h"

namespace zeb_test {

// A report as a host sees it: the message and where it was made.
struct ExpectedReport {
  std::string message;
  std::string file;
  int line;
  std::string function;
};

inline const char kStorageSource[] = "tarnix/zeb/storage/src/zeb_storage_win32";
inline const char kStreamSource[] = "tarnix/zeb/storage/src/zeb_stream_win32";

// The storage's reports.
ExpectedReport openBitmapCannotOpen(int fileId, int bitmapId);
ExpectedReport openBitmapFileCannotOpen(int fileId, int bitmapId);
ExpectedReport newBitmapExists(int bitmapId);
ExpectedReport recoveredExists(int bitmapId);
ExpectedReport recoveredNotAName(const std::string& name);
// The two reports of a type outside the table, in the order they come.
ExpectedReport unsupportedTypeCode(int type);
ExpectedReport unsupportedTypeExtension(int type);
ExpectedReport bitmapNotFound(int bitmapId);

// The stream's reports.
ExpectedReport sizeOpenedFailed();
ExpectedReport streamTooLarge();
ExpectedReport attributesFailed();
ExpectedReport unsupportedSize();
ExpectedReport seekFailed();
ExpectedReport incorrectPointer();
ExpectedReport readFailed(int size, int error);
ExpectedReport writeFailed(int size, int written, int result, int error);
ExpectedReport closeFailed();
ExpectedReport openFailed(const std::string& path, const std::string& access,
                          int reason);
ExpectedReport notOpened();

// What differs between a recorded report and the one expected, field by
// field, including the constants every report carries (severity 1, code
// 11504, format "%s", component "ZEB", the log call right after the fatal
// one with the value it returned); empty when they agree.
std::string reportDifference(const Report& actual,
                             const ExpectedReport& expected);

// `text` with every byte outside printable ASCII, and \ and ", written as
// \xNN, so that a difference shows every byte.
std::string escaped(const std::string& text);

// All messages of `reports`, one a line, to show what was reported.
std::string reportMessages(const std::vector<Report>& reports);

}  // namespace zeb_test

#endif  // TESTING_EXPECTED_REPORTS_H_
