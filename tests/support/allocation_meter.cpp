/*
 * Keeps a running total of heap bytes held and the highest total reached, in atomics because any
 * thread may allocate. The wrapped C functions call the real allocator and add each block's usable
 * size, and freeing subtracts it again. Plain operator new and delete reach the same counters
 * through malloc and free. To measure, call ResetHeapPeak, do the work, then call
 * HeapPeakSinceReset; baseline and peak are shared by the whole process, so measurements cannot
 * overlap.
 */
#include "allocation_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The real allocation functions, reached through the linker's --wrap.
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
}

namespace {

std::atomic<std::int64_t> g_inUse{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_baseline{0};

// The allocator's usable size, which may exceed the request. Asking again at free gives the same
// figure, so no size has to be stored.
std::int64_t SizeOf(void* block) { return block == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(block)); }

void Count(void* block) {
  // fetch_add returns the total before this block, so the size is added once more to get the total
  // after it.
  const std::int64_t now = g_inUse.fetch_add(SizeOf(block), std::memory_order_relaxed) + SizeOf(block);
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends when this total is stored or another thread
  // has recorded one at least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Uncount(void* block) { g_inUse.fetch_sub(SizeOf(block), std::memory_order_relaxed); }

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which would pass for exhausted memory.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  // The size is rounded up to a multiple of the alignment, as C11 asked of aligned_alloc: 100
  // bytes at 64 become 128.
  void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (block == nullptr) throw std::bad_alloc();
  Count(block);
  return block;
}

}  // namespace

extern "C" {
void* __wrap_malloc(std::size_t size) {
  void* block = __real_malloc(size);
  Count(block);
  return block;
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
  void* block = __real_calloc(count, size);
  Count(block);
  return block;
}
void* __wrap_realloc(void* block, std::size_t size) {
  // Read before the call, since the old block may be gone afterwards.
  const std::int64_t before = SizeOf(block);
  void* moved = __real_realloc(block, size);
  // Null for a nonzero size means failure: the old block is still held, so its count stays.
  if (moved != nullptr || size == 0) {
    g_inUse.fetch_sub(before, std::memory_order_relaxed);
    Count(moved);
  }
  return moved;
}
void __wrap_free(void* block) {
  // The size can only be asked while the block is still allocated.
  Uncount(block);
  __real_free(block);
}
}

// Every operator new of the binary, and of the C++ library, lands in the
// wrapped malloc; aligned ones count for themselves. Every delete lands in the
// wrapped free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace testing_support {

std::int64_t HeapInUse() { return g_inUse.load(std::memory_order_relaxed); }

void ResetHeapPeak() {
  const std::int64_t now = HeapInUse();
  g_baseline.store(now, std::memory_order_relaxed);
  g_peak.store(now, std::memory_order_relaxed);
}

std::int64_t HeapPeakSinceReset() {
  return g_peak.load(std::memory_order_relaxed) - g_baseline.load(std::memory_order_relaxed);
}

}  // namespace testing_support
