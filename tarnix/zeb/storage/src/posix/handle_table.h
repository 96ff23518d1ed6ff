// The POSIX layer's handle table: which descriptor and access each HANDLE
// stands for, and the check that a HANDLE is one the layer issued and has
// not closed.
//
// Why it is built this way:
// - Slots live in chunks that are allocated on demand and never freed, so a
//   stale or forged handle is checked against its slot without a lock and
//   without touching freed memory.
// - A slot's tag is its generation shifted left by one, with bit 0 set while
//   a file is open in it. A handle carries the tag it was issued with, so
//   once the slot is closed or reused, every copy of the handle stops
//   matching at once: a stale handle never reaches the file that took its
//   slot, as a Windows handle value handed out again would.
// - A call on a handle counts itself in and out of the slot (SlotUse), and
//   a close waits for those calls before it closes the descriptor, so no
//   call uses a descriptor number the system has given to a newer file.
// - Each slot has a cache line of its own: calls on handles that different
//   threads use side by side take no lock, and must not fight over a shared
//   line either.
// The cost sits on every ReadFile and WriteFile; bench/stream_bench.cc
// measures it against plain read() and write() (docs/benchmarks.md, stream
// I/O), and bench/registry_bench.cc's OpenClose the open and close.
#ifndef TARNIX_ZEB_STORAGE_SRC_POSIX_HANDLE_TABLE_H_
#define TARNIX_ZEB_STORAGE_SRC_POSIX_HANDLE_TABLE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "posix/win32_file_posix.h"

namespace win32_posix {

inline constexpr std::size_t kCacheLine = 64;

struct alignas(kCacheLine) Slot {
  std::atomic<std::uint32_t> tag{0};
  // Calls in progress on this slot; a close waits for them before it
  // closes the descriptor, so none of them uses a reused descriptor.
  std::atomic<std::uint32_t> users{0};
  // Written before the tag is published and read only under a matching tag.
  int fd = -1;
  DWORD access = 0;
  // Guarded by the table's mutex.
  std::uint32_t nextFree = 0xFFFFFFFFu;
};

// Seams for tests, null unless a test sets them: `inCall` runs in a call on
// a handle once the call holds the slot, before it uses the descriptor;
// `closeWaits` runs in a close each time it finds calls still in progress;
// `childForked` runs in a child of fork() before it closes the descriptors
// it inherited, and `forkWaits` in the parent before it waits for that.
// They let a test put calls, closes and forks in a known order, with no
// timing.
struct TestSeams {
  std::atomic<void (*)()> inCall{nullptr};
  std::atomic<void (*)()> closeWaits{nullptr};
  std::atomic<void (*)()> childForked{nullptr};
  std::atomic<void (*)()> forkWaits{nullptr};
};
TestSeams& testSeams();

// Holds an open handle's slot for the length of one call. The user count is
// raised before the tag is checked a second time, so a concurrent close
// either sees this call and waits for it, or this call sees the close.
class SlotUse {
 public:
  explicit SlotUse(HANDLE handle);
  ~SlotUse() {
    if (slot_ != nullptr) slot_->users.fetch_sub(1);
  }
  SlotUse(const SlotUse&) = delete;
  SlotUse& operator=(const SlotUse&) = delete;

  explicit operator bool() const { return slot_ != nullptr; }
  int fd() const { return slot_->fd; }
  DWORD access() const { return slot_->access; }

 private:
  Slot* slot_ = nullptr;
};

// Puts `fd` in a free slot and returns the new handle, or nullptr with the
// Win32 error in `error` (the table is full, or cannot grow). The
// descriptor stays the caller's on failure.
HANDLE issueHandle(int fd, DWORD access, DWORD* error);

// Retires `handle`, and every copy of it, and waits for the calls in
// progress on it. Returns the descriptor it stood for, or -1 when it names
// no open slot; of two racing closes only one gets the descriptor. The slot
// is taken again only after releaseSlot.
int retireHandle(HANDLE handle, std::uint32_t* index);
void releaseSlot(std::uint32_t index);

// A child made by fork() starts with no handle: Windows lets no child
// inherit these, so the table retires every open slot in the child and
// closes the child's copy of its descriptor. The parent's handles, and the
// share locks they hold, are untouched. Until the child has closed those
// copies it shares the parent's open files, and with them their share
// locks, so that a parent that exited at once would leave its locks held
// by a child that holds no handle. fork() therefore returns in the parent
// only once the child has closed them (when the parent has handles open).

}  // namespace win32_posix

#endif  // TARNIX_ZEB_STORAGE_SRC_POSIX_HANDLE_TABLE_H_
