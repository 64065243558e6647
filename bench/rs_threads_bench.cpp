// Receiving sessions on 1 to 8 threads at once, each taking a
// Reed-Solomon-protected stream of its own with losses, so that every
// thread decodes and retries kept RS packets through the process-wide model
// cache at the same time as the others. Throughput per thread should stay
// near the one-thread figure: the cache's lock is held only to look a
// model up, never while a block is decoded.
//   build-perf/bench/tevrtp_rs_threads_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <string>

#include "receiving_session.h"
#include "session_streams.h"

namespace {

using tevrtp_bench::Datagram;
using tevrtp_bench::FecKind;
using tevrtp_bench::FecPlan;
using tevrtp_bench::ReceivingSession;

constexpr int kFrames = 300;
constexpr double kLoss = 0.05;

std::vector<Datagram> ThreadStream(int thread) {
  std::vector<tevrtp_bench::PacketizeStep> steps =
      tevrtp_bench::AccessUnitMix(kFrames, 20270102u + static_cast<std::uint32_t>(thread));
  const FecPlan plan{FecKind::kRs, 10, 4};
  return tevrtp_bench::DropIndependently(tevrtp_bench::SendStream(steps, plan), kLoss,
                                         7u + static_cast<std::uint32_t>(thread));
}

void BM_RsReceiveOnThreads(benchmark::State& state) {
  std::vector<Datagram> stream = ThreadStream(state.thread_index());
  ReceivingSession receiver(stream);
  std::uint64_t allocations = 0;
  receiver.Pass(&allocations);  // warm-up: models built, stores at their steady size
  std::int64_t datagrams = 0;
  for (auto _ : state) {
    receiver.Pass(&allocations);
    datagrams += static_cast<std::int64_t>(stream.size()) + 1;
  }
  if (receiver.sink().complete == 0) return state.SkipWithError("nothing delivered");
  // The mean over the threads of each thread's own rate.
  state.counters["datagrams_per_s_per_thread"] =
      benchmark::Counter(static_cast<double>(datagrams), benchmark::Counter::kAvgThreadsRate);
  state.counters["units_out"] = benchmark::Counter(static_cast<double>(receiver.sink().units),
                                                   benchmark::Counter::kAvgThreads);
}

BENCHMARK(BM_RsReceiveOnThreads)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
