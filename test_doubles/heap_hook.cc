// In a translation unit of its own, so that no caller sees both its new and
// its delete inlined.
#include "heap_hook.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace zeb_test {
namespace {

// Constant-initialised, so that allocations made before main() are counted
// and asked about like all others.
std::atomic<HeapFaults*> g_faults{nullptr};
// The two counters change one after the other, so a reader on another thread may see a block
// counted in one and not yet in the other.
std::atomic<std::int64_t> g_bytes{0};
std::atomic<std::int64_t> g_blocks{0};

// Loads the pointer once, so a concurrent setHeapFaults(nullptr) cannot fall between the null
// check and the call. That call does not wait for a running allow, so the object has to outlive
// it. An allow that itself uses operator new comes back here.
bool allowed(bool aligned, bool nothrow) {
  HeapFaults* const faults = g_faults.load(std::memory_order_acquire);
  return faults == nullptr || faults->allow(aligned, nothrow);
}

// Counts the usable size, not the requested one, because several delete forms are handed no size
// and release must subtract the very number added here.
void count(void* block) {
  g_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)),
                    std::memory_order_relaxed);
  g_blocks.fetch_add(1, std::memory_order_relaxed);
}

// A block from malloc or posix_memalign, with the new handler's retries; a
// failure as the form reports it.
void* allocate(std::size_t size, std::size_t alignment, bool nothrow) {
  // Asked once per request, ahead of the loop: a refusal fails at once, without malloc and without
  // the new handler.
  if (!allowed(alignment != 0, nothrow)) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  for (;;) {
    void* block = nullptr;
    // Alignment 0 marks the plain forms. A size of 0 is raised to 1, since malloc(0) may return
    // nullptr, which would pass for a failure here.
    if (alignment == 0) {
      block = std::malloc(size == 0 ? 1 : size);
    } else if (posix_memalign(
                   &block,
                   alignment < sizeof(void*) ? sizeof(void*) : alignment,
                   size == 0 ? 1 : size) != 0) {
      // posix_memalign reports failure by its return value and need not set block. It also demands
      // a multiple of sizeof(void*), so an alignment of 4 is raised to 8 on a 64-bit target.
      block = nullptr;
    }
    if (block != nullptr) {
      count(block);
      return block;
    }
    // Fetched again in each round, since a handler may install another or remove itself. One that
    // returns without doing either or freeing memory keeps the loop going.
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    // A nothrow form turns the handler's bad_alloc into nullptr; another exception would meet its
    // noexcept and end the program.
    try {
      handler();
    } catch (const std::bad_alloc&) {
      if (nothrow) return nullptr;
      throw;
    }
  }
}

// Measures before free, as the size of a freed block must not be asked for. Null returns first, so
// it does not lower g_blocks.
void release(void* block) noexcept {
  if (block == nullptr) return;
  g_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                    std::memory_order_relaxed);
  g_blocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

std::size_t alignmentOf(std::align_val_t alignment) {
  return static_cast<std::size_t>(alignment);
}

}  // namespace

// The old pointer lets a caller put it back later. The exchange pairs with the acquire load in
// allowed, which thus sees the object fully built.
HeapFaults* setHeapFaults(HeapFaults* faults) {
  return g_faults.exchange(faults, std::memory_order_acq_rel);
}

std::int64_t liveHeapBytes() { return g_bytes.load(); }
std::int64_t liveHeapBlocks() { return g_blocks.load(); }

}  // namespace zeb_test

using zeb_test::alignmentOf;
using zeb_test::allocate;
using zeb_test::release;

void* operator new(std::size_t size) { return allocate(size, 0, false); }
void* operator new[](std::size_t size) { return allocate(size, 0, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, 0, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, 0, true);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignmentOf(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignmentOf(alignment), false);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return allocate(size, alignmentOf(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return allocate(size, alignmentOf(alignment), true);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  release(block);
}
// Size and alignment are dropped: free takes blocks of malloc and posix_memalign alike, and
// release measures the block itself.
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete(void* block, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
