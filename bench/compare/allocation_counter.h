// Counts the heap allocations of the whole process, libraries included: the executable that
// links allocation_counter.cpp takes over malloc and its relatives (glibc lets the executable
// replace them) and hands every call on to glibc's allocator.
#ifndef PEMKO_BENCH_COMPARE_ALLOCATION_COUNTER_H
#define PEMKO_BENCH_COMPARE_ALLOCATION_COUNTER_H

#include <cstdint>

namespace pemko::bench {

struct AllocationCounts {
  std::int64_t allocations = 0;  // malloc, calloc, realloc, the aligned forms (operator new too)
  std::int64_t newBlocks = 0;    // the allocations that did not resize a block
  std::int64_t frees = 0;
  std::int64_t bytes = 0;  // requested by the allocations
};

AllocationCounts CurrentAllocationCounts();

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_ALLOCATION_COUNTER_H
