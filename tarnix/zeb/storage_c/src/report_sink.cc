/*
 * Keeps one process-wide routing for reports and applies it per outermost call. setRouting
 * replaces it under a mutex and refreshes the lock-free flag; beginRouting copies it into the
 * thread's CallState and may turn the thread's printing off; endRouting undoes that and gives the
 * collected reports to the copied sink. A change made during a call therefore leaves that call's
 * own reports where they were going.
 */
#include "report_sink.h"

#include <mutex>
#include <utility>
#include <vector>

#include "vam_qor.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {
namespace {

struct Routing {
  zeb_report_sink sink = nullptr;
  void* user = nullptr;
  bool printed = true;
};

std::mutex& routingMutex() {
  static std::mutex mutex;
  return mutex;
}

Routing& routing() {
  static Routing instance;
  return instance;
}

}  // namespace

std::atomic<bool> routingSet{false};

void fillReport(const KeptReport& kept, zeb_report& report) {
  // The text pointers borrow from `kept`, so the report holds only while `kept` lives unchanged.
  report.message = kept.message.c_str();
  report.source_file = kept.file.c_str();
  report.line = kept.line;
  report.function = kept.function.c_str();
  report.component = kept.component.c_str();
  report.code = kept.code;
}

void setRouting(zeb_report_sink sink, void* user, bool printed) {
  std::lock_guard<std::mutex> lock(routingMutex());
  routing() = Routing{sink, user, printed};
  routingSet.store(sink != nullptr || !printed, std::memory_order_relaxed);
}

void beginRouting(CallState& state) {
  Routing now;
  {
    std::lock_guard<std::mutex> lock(routingMutex());
    now = routing();
  }
  state.sink = now.sink;
  state.sinkUser = now.user;
  state.quieted = !now.printed;
  if (state.quieted) state.printedBefore = vam_qor_set_thread_printing(0) != 0;
}

void endRouting(CallState& state) {
  const zeb_report_sink sink = state.sink;
  void* const user = state.sinkUser;
  if (state.quieted) vam_qor_set_thread_printing(state.printedBefore ? 1 : 0);
  // Cleared before the sink runs, because a call made by the sink uses this same CallState.
  state.sink = nullptr;
  state.sinkUser = nullptr;
  state.quieted = false;
  if (sink == nullptr) return;
  // Taken out first: a call the sink makes starts a record of its own and
  // hands its own reports over.
  std::vector<KeptReport> reports;
  reports.swap(threadTexts().forSink);
  for (const KeptReport& kept : reports) {
    zeb_report report;
    report.struct_size = static_cast<std::uint32_t>(sizeof report);
    fillReport(kept, report);
    sink(user, &report);
  }
}

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
