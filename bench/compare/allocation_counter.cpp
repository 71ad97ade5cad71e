/*
 * Puts counting versions of the C heap functions in front of glibc's. Each wrapper first adds to
 * process-wide counters, then passes its arguments to the matching __libc_ entry point, so it
 * never calls itself. CurrentAllocationCounts reads the counters, and callers subtract two
 * readings to get the activity between them.
 */
#include "compare/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Constant-initialised, so the counters are ready for allocations made by static constructors
// before main.
std::atomic<std::int64_t> allocations{0};
std::atomic<std::int64_t> newBlocks{0};
std::atomic<std::int64_t> frees{0};
std::atomic<std::int64_t> bytes{0};

void Count(size_t size, bool newBlock = true) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (newBlock) newBlocks.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
  Count(size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  Count(count * size);
  return __libc_calloc(count, size);
}

// Growing or shrinking a block is an allocation but no new block; realloc(block, 0) frees it.
void* realloc(void* block, size_t size) noexcept {
  // Growing a block with realloc(p, 200) adds one allocation and 200 bytes but no new block, which
  // keeps newBlocks minus frees an estimate of live blocks.
  Count(size, block == nullptr);
  if (block != nullptr && size == 0) frees.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
  Count(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  Count(size);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  Count(size);
  void* p = __libc_memalign(alignment, size);
  // The error goes back as the return value, and *block keeps its old value.
  if (p == nullptr) return ENOMEM;
  *block = p;
  return 0;
}

void free(void* block) noexcept {
  if (block != nullptr) frees.fetch_add(1, std::memory_order_relaxed);
  __libc_free(block);
}

}  // extern "C"

namespace pemko::bench {

AllocationCounts CurrentAllocationCounts() {
  // These are four separate loads, so they describe one moment only while no other thread
  // allocates.
  return {allocations.load(std::memory_order_relaxed), newBlocks.load(std::memory_order_relaxed),
          frees.load(std::memory_order_relaxed), bytes.load(std::memory_order_relaxed)};
}

}  // namespace pemko::bench
