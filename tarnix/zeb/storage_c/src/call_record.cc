/*
 * Keeps the per-thread record of what a call reported. An observer registered while the library is
 * loaded counts each report made inside a CallScope, keeps the first ones and queues copies for a
 * sink if one is set. The count and the kept list are separate, and lastReportWas and the
 * last-report readers rely on how they differ. The code also sends the library's own reports to
 * the same diagnostics library and turns exceptions into statuses.
 */
#include "call_record.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "vam_qor.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {
namespace {

constexpr int kReportSeverity = 1;
constexpr int kReportCode = 11504;
constexpr const char kComponent[] = "ZEB";

void observe(void* /*user*/, int code, const char* message, const char* file,
             int line, const char* function, const char* component) {
  CallState& state = callState();
  if (state.current == nullptr) {
    return;  // a report outside any call of this library
  }
  // Counted before the attempt to keep it, so a report past the limit or lost to memory still
  // shows up as a gap between the count and the kept list.
  ++state.total;
  ThreadTexts& texts = threadTexts();
  try {
    const bool keep =
        texts.kept.size() < static_cast<std::size_t>(ZEB_KEPT_REPORTS);
    // The limit applies to the kept list alone: a sink is queued every report.
    if (keep || state.sink != nullptr) {
      KeptReport report{message, file, line, function, component, code};
      if (state.sink != nullptr) texts.forSink.push_back(report);
      if (keep) {
        texts.kept.push_back(std::move(report));
        state.keptAny = true;
      }
    }
  } catch (...) {
    // Counted though not kept: memory ran out while keeping it.
  }
}

// Watches the diagnostics library while this library is loaded.
struct Watch {
  Watch() { vam_qor_add_observer(&observe, nullptr); }
  ~Watch() { vam_qor_remove_observer(&observe, nullptr); }
};
const Watch watch;

}  // namespace

void clearKeptReports() {
  threadTexts().kept.clear();
  // CallScope and lastReport test this flag first, so they leave the thread's texts alone when
  // nothing was kept.
  callState().keptAny = false;
}

bool CallScope::lastReportWas(const char* file, int line) const {
  if (reportsSoFar() == 0) return false;
  const std::vector<KeptReport>& kept = threadTexts().kept;
  // Only while every report of the outermost call is kept is the last one
  // kept the latest.
  if (static_cast<std::int64_t>(kept.size()) != state_.total - state_.atStart) {
    // With total 7 and atStart 5, two reports must be kept. Since this call has reported, equal
    // numbers also mean the list is not empty, so back() is valid.
    return false;
  }
  return kept.back().line == line && kept.back().file == file;
}

zeb_status CallScope::refuse(const std::string& what) {
  report(kLineInvalidArgument, "Invalid argument [" + what + "]");
  return ZEB_INVALID_ARGUMENT;
}

void CallScope::report(int line, const std::string& message) {
  reportAs(line, function_, message);
}

void CallScope::reportAs(int line, const char* function,
                         const std::string& message) {
  // The message goes in as an argument of "%s", so a percent sign in a path or reason is not read
  // as a format.
  const std::uint64_t token =
      vam_qor_fatal(kReportSeverity, kReportCode, "%s", message.c_str());
  vam_qor_log(kReportFile, line, function, kComponent, token);
}

std::string& CallScope::text() { return threadTexts().text; }

std::int32_t lastReportCount() {
  const CallState& state = callState();
  const std::int64_t count = state.total - state.atStart;
  // Counts reports that were not kept too, so it can exceed the number of indexes lastReport
  // accepts.
  return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
}

const KeptReport* lastReport(std::int32_t index) {
  if (!callState().keptAny) {
    return nullptr;
  }
  const std::vector<KeptReport>& kept = threadTexts().kept;
  if (index < 0 || static_cast<std::size_t>(index) >= kept.size()) {
    return nullptr;
  }
  // Points into the thread's list: the next outermost call that clears it ends the pointer's life.
  return &kept[static_cast<std::size_t>(index)];
}

// Call only from inside a catch block, as guarded does: the bare throw rethrows the exception
// being handled and would terminate without one.
zeb_status statusOfException(CallScope& scope) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    // Building the report can itself throw; swallowing that keeps the status from being lost.
    try {
      scope.report(kLineOutOfMemory, "Out of memory");
    } catch (...) {
      // Nothing more can be told.
    }
    return ZEB_OUT_OF_MEMORY;
  } catch (const std::exception& error) {
    try {
      scope.report(kLineInternalError,
                   std::string("Internal error [") + error.what() + "]");
    } catch (...) {
    }
    return ZEB_INTERNAL_ERROR;
  } catch (...) {
    try {
      scope.report(kLineInternalError, "Internal error [unknown exception]");
    } catch (...) {
    }
    return ZEB_INTERNAL_ERROR;
  }
}

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the writing pass the
  // original.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    // One extra place for the terminating null, cut off again below: "id=%d" with 42 measures 5,
    // is written into 6 and ends as 5. A negative length, a formatting error, gives an empty
    // string.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
