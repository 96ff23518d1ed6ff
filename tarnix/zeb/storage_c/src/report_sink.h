// Where the reports of the host's calls go besides the thread's record: the
// host's sink, and whether the diagnostics library prints them. Set for the
// whole process; each outermost call takes the setting once, at its start,
// and hands its reports over at its end, when no lock is held.
#ifndef TARNIX_ZEB_STORAGE_C_SRC_REPORT_SINK_H_
#define TARNIX_ZEB_STORAGE_C_SRC_REPORT_SINK_H_

#include <atomic>

#include "kest/tarnix/zeb/zeb_storage_c.h"
#include "thread_record.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

// Set while a sink is set or the printed copy is off: the one thing a call
// reads when neither is, so that the default costs a load.
extern std::atomic<bool> routingSet;

inline bool reportsRouted() {
  return routingSet.load(std::memory_order_relaxed);
}

// The members of the first version of zeb_report, from `kept`.
void fillReport(const KeptReport& kept, zeb_report& report);

// Replaces the process's setting.
void setRouting(zeb_report_sink sink, void* user, bool printed);
// An outermost call starts under the current setting.
void beginRouting(CallState& state);
// An outermost call ends: the printed copy comes back on, and its reports
// go to the sink it started with.
void endRouting(CallState& state);

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_C_SRC_REPORT_SINK_H_
