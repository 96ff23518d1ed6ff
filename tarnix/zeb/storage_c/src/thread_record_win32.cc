// The thread record on Windows: one allocation per thread in a fiber-local
// slot of the library's own, freed by the slot's callback when the thread
// ends. No C++ thread-local is involved: mingw-w64 emulates them, and runs
// a thread-local's destructor and the freeing of its storage in no fixed
// order at the thread's end, which freed a report's texts twice. When the
// library is unloaded (or the process ends) the slot is given back, which
// frees the record of every thread still running and leaves no callback
// into unloaded code. A thread-local slot beside it holds the same pointer
// for the lookup every call makes: the thread block's slots are read
// inline, where the fiber-local lookup is two calls into the system.
#include <windows.h>
#include <winternl.h>

#include <cstdlib>
#include <new>

#include "thread_record.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {
namespace {

struct ThreadRecord {
  CallState state = {nullptr, 0,     0,     false, nullptr,
                     nullptr, false, false, false};
  ThreadTexts texts;
};

void WINAPI freeRecord(void* record) {
  delete static_cast<ThreadRecord*>(record);
}

class RecordSlot {
 public:
  RecordSlot() : index_(FlsAlloc(&freeRecord)), fastIndex_(TlsAlloc()) {}
  ~RecordSlot() {
    // The fiber-local slot goes first: freeing it frees every thread's
    // record, to which the thread-local slot then points no more.
    if (index_ != FLS_OUT_OF_INDEXES) FlsFree(index_);
    if (fastIndex_ != TLS_OUT_OF_INDEXES) TlsFree(fastIndex_);
  }
  RecordSlot(const RecordSlot&) = delete;
  RecordSlot& operator=(const RecordSlot&) = delete;

  ThreadRecord& record() {
    void* record = fastIndex_ < kInlineSlots
                       ? threadBlock()->TlsSlots[fastIndex_]
                       : TlsGetValue(fastIndex_);
    if (record != nullptr) return *static_cast<ThreadRecord*>(record);
    return newRecord();
  }

 private:
  // The thread block holds this many thread-local slots itself.
  static constexpr DWORD kInlineSlots = 64;

  // NtCurrentTeb() as the x64 system keeps it; read here, not through the
  // headers' intrinsic, which g++ 12 takes for an access out of bounds.
  static TEB* threadBlock() {
    TEB* block;
    __asm__("movq %%gs:0x30, %0" : "=r"(block));
    return block;
  }

  // A thread that cannot get its slots or the few bytes of its record has
  // nowhere to keep what a call would tell it, and no status can say so:
  // the process ends, as it does when the runtime runs out of memory.
  ThreadRecord& newRecord() {
    auto* record = new (std::nothrow) ThreadRecord;
    if (record == nullptr || index_ == FLS_OUT_OF_INDEXES ||
        fastIndex_ == TLS_OUT_OF_INDEXES || !FlsSetValue(index_, record) ||
        !TlsSetValue(fastIndex_, record)) {
      std::abort();
    }
    return *record;
  }

  const DWORD index_;
  const DWORD fastIndex_;
};

RecordSlot slot;

}  // namespace

CallState& callState() { return slot.record().state; }
ThreadTexts& threadTexts() { return slot.record().texts; }

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
