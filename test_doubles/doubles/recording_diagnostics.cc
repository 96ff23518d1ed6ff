/*
 * Records each diagnostics call in one process-wide list behind a mutex and later folds that flat
 * list into reports. vam_qor_fatal formats its message, draws a new token and appends its entry,
 * then runs the hook; vam_qor_log appends the place and the token it was handed. recordedReports
 * works on a copy of the list and pairs a log with the open fatal call of the same thread.
 * Clearing empties the list but keeps the hook and the token counter.
 */
#include "recording_diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "vam_qor.h"

namespace zeb_test {
namespace {

struct Recorder {
  std::mutex mutex;
  std::vector<DiagnosticsCall> calls;
  std::function<void()> hook;
  // Incremented before use, so the first token is one above this start. recordedReports uses 0 for
  // a report that has no fatal call.
  std::uint64_t nextToken = 0x5EB0000000000000ull;
};

Recorder& recorder() {
  static Recorder* instance = new Recorder();  // outlives every caller
  return *instance;
}

std::uint64_t threadId() {
  static std::atomic<std::uint64_t> next{1};
  // Ids count up from 1 in the order the threads first get here; a later thread does not reuse
  // one.
  thread_local const std::uint64_t id = next.fetch_add(1);
  return id;
}

std::string formatAll(const char* format, va_list args) {
  if (format == nullptr) {
    return std::string();
  }
  // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays fresh
  // for the second pass.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) {
    return std::string("<vsnprintf failed>");
  }
  // One byte more for the zero that vsnprintf writes; the resize below drops it. "abc" gets 4
  // bytes and ends with 3.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::vector<DiagnosticsCall> recordedCalls() {
  std::lock_guard<std::mutex> lock(recorder().mutex);
  return recorder().calls;
}

std::vector<Report> recordedReports() {
  const std::vector<DiagnosticsCall> calls = recordedCalls();
  std::vector<Report> reports;
  std::vector<std::uint64_t> fatalTokens;
  std::map<std::uint64_t, std::size_t> openByThread;  // thread -> report
  for (const DiagnosticsCall& call : calls) {
    if (call.kind == DiagnosticsCall::kFatal) {
      Report report;
      report.severity = call.severity;
      report.code = call.code;
      report.format = call.format;
      report.message = call.message;
      // A second fatal call on the thread replaces the open one; the earlier report then keeps
      // logged at false.
      openByThread[call.thread] = reports.size();
      reports.push_back(report);
      fatalTokens.push_back(call.token);
      continue;
    }
    const auto open = openByThread.find(call.thread);
    std::size_t index = 0;
    if (open == openByThread.end()) {
      index = reports.size();  // a log without its fatal call
      reports.emplace_back();
      fatalTokens.push_back(0);
    } else {
      index = open->second;
      // The first log closes the report, so a further log on this thread makes one of its own.
      openByThread.erase(open);
    }
    Report& report = reports[index];
    report.file = call.file;
    report.line = call.line;
    report.function = call.function;
    report.component = call.component;
    report.logged = true;
    // The check against 0 keeps a lone log that was handed 0 from counting as passed on.
    report.tokenPassedOn =
        fatalTokens[index] != 0 && fatalTokens[index] == call.token;
  }
  return reports;
}

void clearRecordedCalls() {
  std::lock_guard<std::mutex> lock(recorder().mutex);
  recorder().calls.clear();
}

void setFatalHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(recorder().mutex);
  recorder().hook = std::move(hook);
}

}  // namespace zeb_test

extern "C" VAM_QOR_API std::uint64_t vam_qor_fatal(int severity, int code,
                                                   const char* format, ...) {
  using zeb_test::DiagnosticsCall;
  DiagnosticsCall call;
  call.kind = DiagnosticsCall::kFatal;
  call.thread = zeb_test::threadId();
  call.severity = severity;
  call.code = code;
  call.format = format != nullptr ? format : "";
  va_list args;
  va_start(args, format);
  call.message = zeb_test::formatAll(format, args);
  va_end(args);
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(zeb_test::recorder().mutex);
    call.token = ++zeb_test::recorder().nextToken;
    zeb_test::recorder().calls.push_back(call);
    // Copied here and run after the lock is gone: the mutex is not recursive, and a hook may call
    // recordedCalls or setFatalHook.
    hook = zeb_test::recorder().hook;
  }
  if (hook) {
    hook();
  }
  return call.token;
}

extern "C" VAM_QOR_API void vam_qor_log(const char* file, int line,
                                        const char* function,
                                        const char* component,
                                        std::uint64_t token) {
  using zeb_test::DiagnosticsCall;
  DiagnosticsCall call;
  call.kind = DiagnosticsCall::kLog;
  call.thread = zeb_test::threadId();
  call.file = file != nullptr ? file : "<null>";
  call.line = line;
  call.function = function != nullptr ? function : "<null>";
  call.component = component != nullptr ? component : "<null>";
  call.token = token;
  std::lock_guard<std::mutex> lock(zeb_test::recorder().mutex);
  zeb_test::recorder().calls.push_back(call);
}
