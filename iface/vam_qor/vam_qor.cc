// The default diagnostics library: one readable line per report on standard
// error. vam_qor_fatal keeps the formatted message under a token it returns;
// vam_qor_log takes it back, prints the message with its location and tells
// the observers. Every report is counted (vam_qor_report_count). Nothing here
// ends the process.
#include "vam_qor.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct PendingReport {
  int code = 0;
  std::string message;
};

// The reports made and not yet logged, by token. Process-wide rather than a
// thread-local: a thread-local that owns memory has a destructor at the
// thread's end, which the mingw-w64 runtime does not run safely. A report
// whose log never comes is dropped once kMaxPending newer ones wait.
constexpr std::size_t kMaxPending = 256;

std::mutex& pendingMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::uint64_t, PendingReport>& pendingReports() {
  static auto* reports = new std::map<std::uint64_t, PendingReport>();
  return *reports;
}

std::uint64_t keepPending(int code, std::string message) {
  static std::uint64_t counter = 0;
  std::lock_guard<std::mutex> lock(pendingMutex());
  std::map<std::uint64_t, PendingReport>& reports = pendingReports();
  const std::uint64_t token = ++counter;
  reports[token] = PendingReport{code, std::move(message)};
  if (reports.size() > kMaxPending) reports.erase(reports.begin());
  return token;
}

PendingReport takePending(std::uint64_t token) {
  std::lock_guard<std::mutex> lock(pendingMutex());
  std::map<std::uint64_t, PendingReport>& reports = pendingReports();
  const auto found = reports.find(token);
  if (found == reports.end()) return PendingReport{};
  PendingReport report = std::move(found->second);
  reports.erase(found);
  return report;
}

std::atomic<std::uint64_t> reportCount{0};

// Plain data: a thread-local without a destructor is safe on every
// toolchain at the thread's end.
thread_local bool threadQuiet = false;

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

}  // namespace

extern "C" VAM_QOR_API std::uint64_t vam_qor_fatal(int severity, int code,
                                                   const char* format, ...) {
  (void)severity;
  reportCount.fetch_add(1, std::memory_order_relaxed);
  std::string message;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
      std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
      std::vsnprintf(buffer.data(), buffer.size(), format, args);
      message.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
  }
  return keepPending(code, std::move(message));
}

extern "C" VAM_QOR_API void vam_qor_log(const char* file, int line,
                                        const char* function,
                                        const char* component,
                                        std::uint64_t token) {
  const PendingReport pending = takePending(token);
  const std::string& message = pending.message;
  const int code = pending.code;
  if (!threadQuiet) {
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fprintf(stderr, "%s fatal %d at %s:%d in %s: %s\n",
                 component != nullptr ? component : "?", code,
                 file != nullptr ? file : "?", line,
                 function != nullptr ? function : "?", message.c_str());
    std::fflush(stderr);
  }
  for (const Observer& observer : *currentObservers()) {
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

extern "C" VAM_QOR_API int vam_qor_set_thread_printing(int printed) {
  const int before = threadQuiet ? 0 : 1;
  threadQuiet = printed == 0;
  return before;
}
