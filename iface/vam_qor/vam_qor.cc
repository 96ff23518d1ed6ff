// The default diagnostics library: one readable line per report on standard
// error. vam_qor_fatal keeps the formatted message for its thread and returns
// a token; vam_qor_log prints the message with its location and tells the
// observers. Every report is counted (vam_qor_report_count). Nothing here
// ends the process.
#include "vam_qor.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What vam_qor_fatal leaves for the vam_qor_log call that completes the report. Token 0 means
// nothing has been reported yet.
struct PendingReport {
  std::uint64_t token = 0;
  int code = 0;
  std::string message;
};

// One slot per thread: a second vam_qor_fatal before the matching vam_qor_log replaces the first
// report, and a token taken to another thread finds no match there.
thread_local PendingReport pending;

std::atomic<std::uint64_t> reportCount{0};

// A function-local static is built on first use, so a report made during another file's static
// initialisation finds the mutex ready.
std::mutex& outputMutex() {
  static std::mutex mutex;
  return mutex;
}

struct Observer {
  vam_qor_observer function;
  void* user;
};

std::mutex& observerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Replaced as a whole on every change, so that a report reads its list
// without holding the lock while the observers run.
std::shared_ptr<const std::vector<Observer>>& observers() {
  // Allocated once and never deleted, so the list can still be reached while static objects are
  // being destroyed at exit.
  static auto* list = new std::shared_ptr<const std::vector<Observer>>(
      std::make_shared<const std::vector<Observer>>());
  return *list;
}

std::shared_ptr<const std::vector<Observer>> currentObservers() {
  std::lock_guard<std::mutex> lock(observerMutex());
  return observers();
}

std::uint64_t nextToken() {
  static std::mutex mutex;
  static std::uint64_t counter = 0;
  std::lock_guard<std::mutex> lock(mutex);
  // Incremented before it is returned, so the first token is 1 and 0 stays free to mean "no
  // report".
  return ++counter;
}

}  // namespace

extern "C" VAM_QOR_API std::uint64_t vam_qor_fatal(int severity, int code,
                                                   const char* format, ...) {
  (void)severity;
  // Counted here and not in vam_qor_log, so a report that is never placed at a location counts
  // too.
  reportCount.fetch_add(1, std::memory_order_relaxed);
  std::string message;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up the argument list it is given; measuring with a copy leaves args
    // intact for the real formatting.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
      // One more than the length for the closing zero: "id %d" with 42 measures 5 and needs 6
      // bytes. A negative length, a formatting error, leaves the message empty but still yields a
      // token.
      std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
      std::vsnprintf(buffer.data(), buffer.size(), format, args);
      message.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
  }
  pending.token = nextToken();
  pending.code = code;
  pending.message = std::move(message);
  return pending.token;
}

extern "C" VAM_QOR_API void vam_qor_log(const char* file, int line,
                                        const char* function,
                                        const char* component,
                                        std::uint64_t token) {
  // Copied out of the slot, so an observer that itself calls vam_qor_fatal cannot change the text
  // being delivered. An unmatched token still prints a line, with code 0 and no message.
  const std::string message =
      token != 0 && token == pending.token ? pending.message : std::string();
  const int code = token == pending.token ? pending.code : 0;
  {
    // The lock covers just the printing, keeping lines from different threads whole. It is
    // released before the observers run, because one that reports again would otherwise block on
    // this mutex.
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fprintf(stderr, "%s fatal %d at %s:%d in %s: %s\n",
                 component != nullptr ? component : "?", code,
                 file != nullptr ? file : "?", line,
                 function != nullptr ? function : "?", message.c_str());
    std::fflush(stderr);
  }
  for (const Observer& observer : *currentObservers()) {
    // Observers get empty strings for missing texts, where the printed line shows "?"; they need
    // no null checks.
    observer.function(observer.user, code, message.c_str(),
                      file != nullptr ? file : "", line,
                      function != nullptr ? function : "",
                      component != nullptr ? component : "");
  }
}

extern "C" VAM_QOR_API void vam_qor_add_observer(vam_qor_observer observer,
                                                 void* user) {
  if (observer == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> lock(observerMutex());
  for (const Observer& known : *observers()) {
    if (known.function == observer && known.user == user) {
      return;
    }
  }
  // Changes a copy and then swaps it in, as published lists are never modified. The mutex stays
  // held from the duplicate check to the swap, so two simultaneous additions cannot lose one
  // another.
  auto list = std::make_shared<std::vector<Observer>>(*observers());
  list->push_back(Observer{observer, user});
  observers() = std::move(list);
}

extern "C" VAM_QOR_API void vam_qor_remove_observer(vam_qor_observer observer,
                                                    void* user) {
  std::lock_guard<std::mutex> lock(observerMutex());
  auto list = std::make_shared<std::vector<Observer>>();
  for (const Observer& known : *observers()) {
    // Both halves must match: the same function registered with a different user pointer stays.
    if (known.function != observer || known.user != user) {
      list->push_back(known);
    }
  }
  observers() = std::move(list);
}

extern "C" VAM_QOR_API std::uint64_t vam_qor_report_count(void) {
  // Relaxed order suffices for a bare number; reading it does not make other data of a reporting
  // thread visible.
  return reportCount.load(std::memory_order_relaxed);
}
