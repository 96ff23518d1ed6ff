// Where each thread keeps the record of its latest call into the C
// interface. The platform files decide how the record lives and dies: it
// must survive until the thread ends and then go without running code of a
// library that may already be unloaded, and without the toolchain's
// emulated thread-locals, whose destructors mingw-w64 runs in no fixed
// order with the storage under them.
#ifndef TARNIX_ZEB_STORAGE_C_SRC_THREAD_RECORD_H_
#define TARNIX_ZEB_STORAGE_C_SRC_THREAD_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/zeb_storage_c.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

struct KeptReport {
  std::string message;
  std::string file;
  int line = 0;
  std::string function;
  std::string component;
  int code = 0;
};

class CallScope;

// The part of a thread's record that every call touches: plain data, so
// that reaching it is one thread-local access without an initialisation
// check (and on ELF at a fixed offset: the library is small).
struct CallState {
  CallScope* current;
  std::int64_t total;    // reports seen on this thread during calls
  std::int64_t atStart;  // `total` when the latest outermost call began
  bool keptAny;          // the thread's kept reports are not empty
  // The report routing the current outermost call started with: where its
  // reports go (none: nullptr), and whether their printed copy is off.
  zeb_report_sink sink;
  void* sinkUser;
  bool quieted;
  bool printedBefore;  // the diagnostics library's setting before it
  // A callback gave a failure reason (ThreadTexts::failureReason): the
  // texts are touched only then.
  bool failureReasonSet;
};

// The texts: touched only by calls that made reports or give a text.
struct ThreadTexts {
  std::vector<KeptReport> kept;
  // Every report of the current outermost call, for the host's report
  // sink; filled only while a sink is set.
  std::vector<KeptReport> forSink;
  std::string text;
  // What the running callback of the host's file manager gave as the reason
  // of its failure (zeb_set_failure_reason); empty when none.
  std::string failureReason;
};

#if defined(__ELF__)
// The fast path for the ELF builds; the other platforms' record sits
// behind a function (thread_record_win32.cc).
inline CallState& callState() {
  static thread_local CallState state
      __attribute__((tls_model("initial-exec"))) = {
          nullptr, 0, 0, false, nullptr, nullptr, false, false, false};
  return state;
}
#else
CallState& callState();
#endif

ThreadTexts& threadTexts();

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_C_SRC_THREAD_RECORD_H_
