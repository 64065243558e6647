// Heap allocations made by this benchmark program, counted by replacing the
// global operator new. The library allocates only through new, so the count
// taken around a call is what that call cost the heap.
#ifndef TEVRTP_BENCH_ALLOC_COUNTER_H
#define TEVRTP_BENCH_ALLOC_COUNTER_H

#include <cstdint>

namespace tevrtp_bench {

// Allocations made on the calling thread since the program started.
std::uint64_t AllocationCount();

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_ALLOC_COUNTER_H
