// What every session benchmark reports, per packet: the time of the work
// (ns_per_pkt), the time memcpy takes over the same bytes in the same run
// (memcpy_ns_per_pkt, and x_memcpy, the ratio of the two) and the heap
// allocations the work made (allocs_per_pkt); with bytes and items per
// second from the work's own time.
#ifndef TEVRTP_BENCH_SESSION_BENCH_MEASURE_H
#define TEVRTP_BENCH_SESSION_BENCH_MEASURE_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace tevrtp_bench {

struct Span {
  const unsigned char* data;
  std::size_t size;
};

// Copies each span into a place of its own in one arena, as a host would
// copy every datagram once; the arena is touched once beforehand so that
// no page fault lands in the timing.
class CopyCeiling {
 public:
  explicit CopyCeiling(std::vector<Span> spans);
  // Nanoseconds one copy of all spans took.
  double TimeOneCopy();

 private:
  std::vector<Span> spans_;
  std::vector<unsigned char> arena_;
};

class PerPacketFigures {
 public:
  PerPacketFigures(std::int64_t packetsPerIteration, std::int64_t bytesPerIteration)
      : packets_(packetsPerIteration), bytes_(bytesPerIteration) {}
  void AddWork(double ns, std::uint64_t allocations) {
    workNs_ += ns;
    allocations_ += allocations;
  }
  void AddCopy(double ns) { copyNs_ += ns; }
  // Sets the counters and the throughput for state's iterations.
  void Report(benchmark::State& state) const;

 private:
  std::int64_t packets_;
  std::int64_t bytes_;
  double workNs_ = 0;
  double copyNs_ = 0;
  std::uint64_t allocations_ = 0;
};

inline double NsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_SESSION_BENCH_MEASURE_H
