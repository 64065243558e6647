/*
 * The throwing and nothrow forms of new all pass through one counting wrapper around malloc, and
 * every delete form here ends in free, so blocks from any of these forms can be released by the
 * matching delete.
 */
#include "bench_alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that counting adds no locked instruction to every
// allocation of the code being timed.
thread_local std::uint64_t g_allocations = 0;

// The count rises before malloc runs, so a failed attempt counts too. Size 0 becomes 1 because
// malloc(0) may return null, which the throwing forms would report as bad_alloc.
void* CountedAllocate(std::size_t size) {
  ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace tevrtp_bench {

std::uint64_t AllocationCount() { return g_allocations; }

}  // namespace tevrtp_bench

void* operator new(std::size_t size) {
  void* p = CountedAllocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* operator new[](std::size_t size) {
  void* p = CountedAllocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
