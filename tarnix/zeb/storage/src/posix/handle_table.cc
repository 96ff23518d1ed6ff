#include "posix/handle_table.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include <mutex>
#include <new>
#include <thread>

namespace win32_posix {

namespace {

// A HANDLE carries the slot's tag in its high word, so the layer needs
// 64-bit pointers.
static_assert(sizeof(std::uintptr_t) >= 8, "handles carry 64 bits");

constexpr unsigned kChunkBits = 10;
constexpr std::uint32_t kChunkSlots = 1u << kChunkBits;
constexpr unsigned kIndexBits = 20;
constexpr std::uint32_t kMaxSlots = 1u << kIndexBits;
constexpr std::uint32_t kMaxChunks = kMaxSlots / kChunkSlots;
constexpr std::uint32_t kInUse = 1;
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// Handle layout: tag in bits 32..63, a fixed marker in bits 24..31, the slot
// index in bits 2..21, zeros elsewhere. The marker and the zero bits make
// values the layer never issued (small integers, pointers, the pseudo
// handles near -1) fail the check before any slot is looked at.
constexpr std::uint64_t kMarker = 0x5Au << 24;
constexpr std::uint64_t kIndexField = std::uint64_t{kMaxSlots - 1} << 2;

struct Chunk {
  Slot slots[kChunkSlots];
};

// All constant-initialized, so the layer works from other static
// initializers too.
std::atomic<Chunk*> g_chunks[kMaxChunks];
std::mutex g_table_mutex;
std::uint32_t g_free_head = kNoSlot;  // Guarded by g_table_mutex.
std::uint32_t g_next_fresh = 0;       // Guarded by g_table_mutex.
bool g_fork_handlers = false;         // Guarded by g_table_mutex.
// The pipe through which a fresh child tells the parent that it has closed
// the descriptors it inherited; -1 when no handle was open at fork().
// Guarded by g_table_mutex, which the fork handlers hold across fork().
int g_fork_done[2] = {-1, -1};
TestSeams g_test_seams;

Slot* slotAt(std::uint32_t index) {
  Chunk* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk != nullptr ? &chunk->slots[index & (kChunkSlots - 1)] : nullptr;
}

HANDLE encodeHandle(std::uint32_t index, std::uint32_t tag) {
  const std::uint64_t value =
      (std::uint64_t{tag} << 32) | kMarker | (std::uint64_t{index} << 2);
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

// The slot a handle names and the tag it was issued with, or null when the
// value was never issued by the layer. Dereferences nothing but the table.
Slot* decodeHandle(HANDLE handle, std::uint32_t* index, std::uint32_t* tag) {
  const std::uint64_t value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & 0xFFFFFFFFu & ~kIndexField) != kMarker) return nullptr;
  *tag = static_cast<std::uint32_t>(value >> 32);
  if ((*tag & kInUse) == 0) return nullptr;
  *index = static_cast<std::uint32_t>((value & kIndexField) >> 2);
  return slotAt(*index);
}

// Under g_table_mutex.
void pushFree(std::uint32_t index, Slot* slot) {
  slot->nextFree = g_free_head;
  g_free_head = index;
}

// Whether any slot holds an open file. Under g_table_mutex.
bool anyOpen() {
  for (std::uint32_t index = 0; index < g_next_fresh; ++index) {
    if ((slotAt(index)->tag.load() & kInUse) != 0) return true;
  }
  return false;
}

// The fork handlers hold the table's mutex across fork(), so the child
// finds the free list whole, and then retire in the child what the parent
// had open; the parent waits for that.
void lockBeforeFork() {
  g_table_mutex.lock();
  // Without the pipe the parent cannot wait; the child still closes its
  // copies, only later.
  if (anyOpen() && ::pipe2(g_fork_done, O_CLOEXEC) != 0) {
    g_fork_done[0] = g_fork_done[1] = -1;
  }
}
void unlockInParent() {
  if (g_fork_done[0] >= 0) {
    void (*const seam)() =
        g_test_seams.forkWaits.load(std::memory_order_relaxed);
    if (seam != nullptr) seam();
    ::close(g_fork_done[1]);
    // The child writes one byte once it has closed its copies; end of file
    // means it is gone, and its copies with it.
    char done = 0;
    while (::read(g_fork_done[0], &done, 1) < 0 && errno == EINTR) {
    }
    ::close(g_fork_done[0]);
    g_fork_done[0] = g_fork_done[1] = -1;
  }
  g_table_mutex.unlock();
}
void dropInheritedHandles() {
  void (*const seam)() =
      g_test_seams.childForked.load(std::memory_order_relaxed);
  if (seam != nullptr) seam();
  for (std::uint32_t index = 0; index < g_next_fresh; ++index) {
    Slot* slot = slotAt(index);
    const std::uint32_t tag = slot->tag.load();
    if ((tag & kInUse) == 0) continue;
    slot->tag.store((tag & ~kInUse) + 2);
    // The threads that were using the slot did not come along.
    slot->users.store(0);
    ::close(slot->fd);
    slot->fd = -1;
    slot->access = 0;
    pushFree(index, slot);
  }
  if (g_fork_done[0] >= 0) {
    ::close(g_fork_done[0]);
    const char done = 1;
    while (::write(g_fork_done[1], &done, 1) < 0 && errno == EINTR) {
    }
    ::close(g_fork_done[1]);
    g_fork_done[0] = g_fork_done[1] = -1;
  }
  g_table_mutex.unlock();
}

// Takes a free slot, or a fresh one from a new chunk. Fails with the Win32
// error to report.
Slot* allocateSlot(std::uint32_t* index, DWORD* error) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  if (!g_fork_handlers) {
    // COVERAGE_UNREACHABLE: pthread_atfork fails only when memory for the
    // handlers runs out
    if (::pthread_atfork(lockBeforeFork, unlockInParent,
                         dropInheritedHandles) != 0) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    g_fork_handlers = true;
  }
  if (g_free_head != kNoSlot) {
    *index = g_free_head;
    Slot* slot = slotAt(*index);
    g_free_head = slot->nextFree;
    return slot;
  }
  // COVERAGE_UNREACHABLE: the table's 2^20 slots would need more
  // descriptors than Linux gives a process (fs.nr_open, 2^20 by default,
  // less the standard streams)
  if (g_next_fresh == kMaxSlots) {
    *error = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  *index = g_next_fresh;
  std::atomic<Chunk*>& chunk = g_chunks[*index >> kChunkBits];
  if (chunk.load(std::memory_order_relaxed) == nullptr) {
    Chunk* fresh = new (std::nothrow) Chunk;
    if (fresh == nullptr) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    chunk.store(fresh, std::memory_order_release);
  }
  ++g_next_fresh;
  return slotAt(*index);
}

}  // namespace

TestSeams& testSeams() { return g_test_seams; }

SlotUse::SlotUse(HANDLE handle) {
  std::uint32_t index = 0;
  std::uint32_t tag = 0;
  Slot* slot = decodeHandle(handle, &index, &tag);
  if (slot == nullptr || slot->tag.load() != tag) return;
  slot->users.fetch_add(1);
  if (slot->tag.load() != tag) {
    slot->users.fetch_sub(1);
    return;
  }
  slot_ = slot;
  void (*const seam)() = g_test_seams.inCall.load(std::memory_order_relaxed);
  if (seam != nullptr) seam();
}

HANDLE issueHandle(int fd, DWORD access, DWORD* error) {
  std::uint32_t index = 0;
  Slot* slot = allocateSlot(&index, error);
  if (slot == nullptr) return nullptr;
  slot->fd = fd;
  slot->access = access;
  const std::uint32_t tag = slot->tag.load() | kInUse;
  slot->tag.store(tag);
  return encodeHandle(index, tag);
}

int retireHandle(HANDLE handle, std::uint32_t* index) {
  std::uint32_t tag = 0;
  Slot* slot = decodeHandle(handle, index, &tag);
  // Moving to the next generation, not in use, retires every copy of the
  // handle at once; of two racing closes only one gets past this.
  std::uint32_t expected = tag;
  if (slot == nullptr ||
      !slot->tag.compare_exchange_strong(expected, (tag & ~kInUse) + 2)) {
    return -1;
  }
  while (slot->users.load() != 0) {
    void (*const seam)() =
        g_test_seams.closeWaits.load(std::memory_order_relaxed);
    if (seam != nullptr) seam();
    std::this_thread::yield();
  }
  const int fd = slot->fd;
  slot->fd = -1;
  slot->access = 0;
  return fd;
}

void releaseSlot(std::uint32_t index) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  pushFree(index, slotAt(index));
}

}  // namespace win32_posix
