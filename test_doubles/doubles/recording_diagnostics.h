// A test build of the diagnostics library that keeps every call with its
// exact arguments, so that tests can assert what was reported, where, and in
// which order.
#ifndef TESTING_DOUBLES_RECORDING_DIAGNOSTICS_H_
#define TESTING_DOUBLES_RECORDING_DIAGNOSTICS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#if defined(_WIN32)
#if defined(RECORDING_DIAGNOSTICS_BUILDING)
#define RECORDING_DIAGNOSTICS_API __declspec(dllexport)
#else
#define RECORDING_DIAGNOSTICS_API __declspec(dllimport)
#endif
#else
#define RECORDING_DIAGNOSTICS_API __attribute__((visibility("default")))
#endif

namespace zeb_test {

// One call of vam_qor_fatal or vam_qor_log, in the order they came.
struct DiagnosticsCall {
  enum Kind { kFatal, kLog };
  Kind kind;
  std::uint64_t thread;  // an id per calling thread
  // vam_qor_fatal
  int severity = 0;
  int code = 0;
  std::string format;
  std::string message;  // the format applied to its values
  // vam_qor_log
  std::string file;
  int line = 0;
  std::string function;
  std::string component;
  // What vam_qor_fatal returned, or what vam_qor_log was handed.
  std::uint64_t token = 0;
};

// A vam_qor_fatal call and the vam_qor_log call that followed it on the same
// thread with no other diagnostics call of that thread between.
struct Report {
  int severity = 0;
  int code = 0;
  std::string format;
  std::string message;
  std::string file;
  int line = 0;
  std::string function;
  std::string component;
  bool logged = false;         // a vam_qor_log call followed
  bool tokenPassedOn = false;  // it got the value vam_qor_fatal returned
};

RECORDING_DIAGNOSTICS_API std::vector<DiagnosticsCall> recordedCalls();
RECORDING_DIAGNOSTICS_API std::vector<Report> recordedReports();
RECORDING_DIAGNOSTICS_API void clearRecordedCalls();
// Runs inside every vam_qor_fatal call, after it was recorded and without
// the recorder's lock; an empty function removes the hook.
RECORDING_DIAGNOSTICS_API void setFatalHook(std::function<void()> hook);

}  // namespace zeb_test

#endif  // TESTING_DOUBLES_RECORDING_DIAGNOSTICS_H_
