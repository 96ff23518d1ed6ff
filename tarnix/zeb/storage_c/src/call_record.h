// What one call of the C interface did: the reports the calling thread made
// during it, and the gravest thing that happened. Each thread keeps the
// record of its latest call, so that a caller can read the reports after
// the call returned.
#ifndef TARNIX_ZEB_STORAGE_C_SRC_CALL_RECORD_H_
#define TARNIX_ZEB_STORAGE_C_SRC_CALL_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/zeb_storage_c.h"
#include "report_sink.h"
#include "thread_record.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

// The C library's own report sites. Lines are fixed numbers, as the
// storage's are, so that a host may key on them; the function name is the
// C function's (or the file manager callback's) name.
inline constexpr const char kReportFile[] =
    "tarnix/zeb/storage_c/src/zeb_storage_c";
inline constexpr int kLineInvalidArgument = 10;
inline constexpr int kLineFileManagerFailed = 20;
inline constexpr int kLineDirectoryUnusable = 30;
inline constexpr int kLineOutOfMemory = 40;
inline constexpr int kLineInternalError = 50;
inline constexpr int kLineDirectoryFileManagerFailed = 60;

// The storage's report that newBitmap registers an id anew.
inline constexpr const char kStorageReportFile[] =
    "tarnix/zeb/storage/src/zeb_storage_win32";
inline constexpr int kStorageLineBitmapExists = 168;

// Forgets the kept reports of the thread's latest call.
void clearKeptReports();

// One call into the C interface on the calling thread, from its start to
// its end. Calls made from inside a file manager callback nest; their
// reports belong to the outer call as well. Starting and ending one is a
// few instructions: it is on every call's path.
class CallScope {
 public:
  explicit CallScope(const char* function)
      : function_(function), state_(callState()), outer_(state_.current) {
    if (outer_ == nullptr) {
      if (state_.keptAny) clearKeptReports();
      state_.atStart = state_.total;
      if (reportsRouted()) beginRouting(state_);
    }
    reportsAtStart_ = state_.total;
    state_.current = this;
  }
  ~CallScope() {
    state_.current = outer_;
    if (outer_ != nullptr) {
      if (fileManagerFailed_) outer_->fileManagerFailed_ = true;
    } else if (state_.sink != nullptr || state_.quieted) {
      endRouting(state_);
    }
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  const char* function() const { return function_; }

  // Reports a refused argument ("Invalid argument [<what>]") and returns
  // ZEB_INVALID_ARGUMENT.
  zeb_status refuse(const std::string& what);
  // Makes a report of the C library at `line` of this call's function.
  void report(int line, const std::string& message);
  // Makes a report at `line` under another function name (a callback's).
  void reportAs(int line, const char* function, const std::string& message);
  // A file manager callback returned failure (already reported).
  void noteFileManagerFailure() { fileManagerFailed_ = true; }
  // Whether the latest report of this thread's outermost call, made during
  // this call, is the one at `file`:`line`.
  bool lastReportWas(const char* file, int line) const;
  // The reports made since this call started.
  std::int64_t reportsSoFar() const { return state_.total - reportsAtStart_; }
  // `status` raised to what the reports and callback failures ask for.
  zeb_status finish(zeb_status status) const {
    zeb_status result = status;
    if (fileManagerFailed_ && result < ZEB_FILE_MANAGER_FAILED) {
      result = ZEB_FILE_MANAGER_FAILED;
    }
    if (reportsSoFar() > 0 && result < ZEB_REPORTED) result = ZEB_REPORTED;
    return result;
  }

  // The call running on this thread, or nullptr.
  static CallScope* current() { return callState().current; }
  // Where this thread's text results live until its next call.
  static std::string& text();

 private:
  const char* function_;
  CallState& state_;
  CallScope* outer_;
  std::int64_t reportsAtStart_;
  bool fileManagerFailed_ = false;
};

// The calling thread's latest call: its number of reports and those kept.
std::int32_t lastReportCount();
const KeptReport* lastReport(std::int32_t index);

// Runs `body` under `scope`, turning an exception into its status and
// report. `body` returns the status it reached.
template <typename Body>
zeb_status guarded(CallScope& scope, Body&& body);

zeb_status statusOfException(CallScope& scope);

template <typename Body>
zeb_status guarded(CallScope& scope, Body&& body) {
  try {
    return scope.finish(body());
  } catch (...) {
    return scope.finish(statusOfException(scope));
  }
}

// printf-style formatting into a string, for the C library's messages.
std::string formatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_C_SRC_CALL_RECORD_H_
