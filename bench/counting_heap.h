// A count of the heap that operator new hands out, for a program that links
// counting_heap.cc: that file replaces the global operator new and delete.
#ifndef BENCH_COUNTING_HEAP_H_
#define BENCH_COUNTING_HEAP_H_

#include <cstdint>

namespace zeb_bench {

// Bytes live now, as the allocator hands them out (its usable size, at
// least what was asked for), and the number of live blocks.
std::int64_t countedHeapBytes();
std::int64_t countedHeapBlocks();

}  // namespace zeb_bench

#endif  // BENCH_COUNTING_HEAP_H_
