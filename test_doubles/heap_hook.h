// One replacement of the global operator new and delete, in all their
// forms, for the programs that must see or steer the heap: a test that makes
// allocations fail, and a benchmark that counts what is live. A program gets
// it by linking the zeb_heap_hook objects; every block comes from malloc (or
// posix_memalign) and goes back to free, so that AddressSanitizer and
// LeakSanitizer, which intercept those, still see each one.
//
// Linux only: on Windows a program's operator new replaces the one of that
// program alone, and libstdc++-6.dll, where most of the library's string and
// container code is instantiated, keeps its own.
#ifndef TEST_DOUBLES_HEAP_HOOK_H_
#define TEST_DOUBLES_HEAP_HOOK_H_

#include <cstdint>

namespace zeb_test {

// Asked before every allocation of the program, on the allocating thread.
class HeapFaults {
 public:
  virtual ~HeapFaults() = default;
  // False makes this allocation fail: std::bad_alloc, or nullptr from a
  // nothrow form. `aligned`: a form with std::align_val_t.
  virtual bool allow(bool aligned, bool nothrow) = 0;
};

// The faults every allocation asks from now on; nullptr: none (the start).
// Returns the ones before.
HeapFaults* setHeapFaults(HeapFaults* faults);

// Bytes live now, as the allocator hands them out (its usable size, at
// least what was asked for), and the number of live blocks, counted from
// the start of the program.
std::int64_t liveHeapBytes();
std::int64_t liveHeapBlocks();

}  // namespace zeb_test

#endif  // TEST_DOUBLES_HEAP_HOOK_H_
