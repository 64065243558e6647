/*
 * Times a plain memcpy of a set of spans and turns summed work and copy times into per-packet
 * counters. The caller adds one work and one copy figure per iteration, then reports once after
 * the loop.
 */
#include "session_bench_measure.h"

#include <cstring>

namespace tevrtp_bench {

CopyCeiling::CopyCeiling(std::vector<Span> spans) : spans_(std::move(spans)) {
  std::size_t total = 0;
  for (const Span& s : spans_) total += s.size;
  // The extra byte keeps the arena from being empty when the spans hold nothing.
  arena_.assign(total + 1, 0);
}

double CopyCeiling::TimeOneCopy() {
  const auto t0 = std::chrono::steady_clock::now();
  unsigned char* to = arena_.data();
  for (const Span& s : spans_) {
    std::memcpy(to, s.data, s.size);
    to += s.size;
  }
  benchmark::DoNotOptimize(arena_.data());
  benchmark::ClobberMemory();
  return NsSince(t0);
}

void PerPacketFigures::Report(benchmark::State& state) const {
  const double iterations = static_cast<double>(state.iterations());
  const double packets = iterations * static_cast<double>(packets_);
  // No iterations or no packets would mean dividing by zero below, so no counter is set.
  if (packets <= 0) return;
  state.SetItemsProcessed(static_cast<std::int64_t>(packets));
  state.SetBytesProcessed(static_cast<std::int64_t>(iterations * static_cast<double>(bytes_)));
  state.counters["pkts"] = benchmark::Counter(static_cast<double>(packets_));
  state.counters["ns_per_pkt"] = benchmark::Counter(workNs_ / packets);
  state.counters["memcpy_ns_per_pkt"] = benchmark::Counter(copyNs_ / packets);
  state.counters["x_memcpy"] = benchmark::Counter(copyNs_ > 0 ? workNs_ / copyNs_ : 0);
  state.counters["allocs_per_pkt"] = benchmark::Counter(static_cast<double>(allocations_) / packets);
}

}  // namespace tevrtp_bench
