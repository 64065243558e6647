// The receive path at server scale: N receiving sessions in one process,
// each taking its own 2 Mbit/s H.264 stream at 30 access units per second
// with 2 % loss, the streams' datagrams arriving interleaved (one datagram
// of each session in turn), beside N rtph264depay depayloaders given the
// same media datagrams in the same run. Steady state: the sessions have
// taken two passes over the stream before the measured ones, so their
// stores hold a full window and frames expire as fast as they come.
//
// Reported per datagram: the sessions' time (ns_per_dgram) and the
// depayloaders' (gst_ns_per_dgram, per media datagram, which is all they
// are given), their ratio (x_gst), heap allocations of the sessions
// (allocs_per_dgram), heap in use per session and per depayloader once in
// steady state (kb_per_session, gst_kb_per_session), and the units each
// side handed out per pass.
//   build-perf/bench/tevrtp_scale_bench --benchmark_repetitions=3
//     --benchmark_out=build-perf/scale.json --benchmark_out_format=json
//   python3 bench/scale_table.py build-perf/scale.json
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench_alloc_counter.h"
#include "gst_depayloader.h"
#include "receiving_session.h"
#include "scale_streams.h"
#include "session_bench_measure.h"
#include "tev_rtp_session_options.h"

namespace {

using tevrtp_bench::Datagram;

constexpr double kLoss = 0.02;
constexpr unsigned int kHorizonMs = 500;
constexpr int kWarmPasses = 2;

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Which datagrams of the stream each of n streams loses: its own seeded
// pattern, the same in every pass.
std::vector<std::vector<bool>> LossPatterns(int n, std::size_t length) {
  std::vector<std::vector<bool>> lost(static_cast<std::size_t>(n), std::vector<bool>(length));
  for (int s = 0; s < n; ++s) {
    std::mt19937 rng(static_cast<std::uint32_t>(1000 + s));
    std::bernoulli_distribution drop(kLoss);
    for (std::size_t i = 0; i < length; ++i) lost[static_cast<std::size_t>(s)][i] = drop(rng);
  }
  return lost;
}

// The sessions of one thread, each with its sink.
class SessionFleet {
 public:
  SessionFleet(int n, unsigned int horizonMs) : sinks_(static_cast<std::size_t>(n)) {
    for (int s = 0; s < n; ++s) {
      TevRTPSessionOptions options;
      InitTevRTPSessionOptions(&options);
      options.sourceId = 0x5CA1E000u + static_cast<unsigned>(s);
      options.repairHorizonMs = horizonMs;
      ITevRTPSession* session = nullptr;
      CreateTevRTPSessionWithOptions(&session, &sinks_[static_cast<std::size_t>(s)], &options);
      sessions_.push_back(session);
    }
  }
  ~SessionFleet() {
    for (ITevRTPSession* s : sessions_) DestroyTevRTPSession(s);
  }
  SessionFleet(const SessionFleet&) = delete;
  SessionFleet& operator=(const SessionFleet&) = delete;

  // One pass of the stream into every session, one datagram of each in
  // turn, at base on the host's clock; the datagrams given in *datagrams.
  void Pass(const std::vector<Datagram>& stream, const std::vector<std::vector<bool>>& lost, unsigned int base,
            std::int64_t* datagrams) {
    std::int64_t given = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
      const Datagram& d = stream[i];
      auto* bytes = const_cast<unsigned char*>(d.bytes.data());
      const int len = static_cast<int>(d.bytes.size());
      for (std::size_t s = 0; s < sessions_.size(); ++s) {
        if (lost[s][i]) continue;
        sessions_[s]->InputReceivedData(bytes, len, base + d.arrivalMs);
        ++given;
      }
    }
    *datagrams = given;
  }
  std::int64_t Units() const {
    std::int64_t units = 0;
    for (const tevrtp_bench::CountingSink& s : sinks_) units += s.units;
    return units;
  }

 private:
  std::vector<tevrtp_bench::CountingSink> sinks_;
  std::vector<ITevRTPSession*> sessions_;
};

class GstFleet {
 public:
  explicit GstFleet(int n) {
    for (int s = 0; s < n; ++s) depayloaders_.push_back(std::make_unique<tevrtp_bench::GstDepayloader>());
  }
  bool ok() const { return !depayloaders_.empty() && depayloaders_[0]->ok(); }
  // The media datagrams only: FEC is nothing to rtph264depay.
  void Pass(const std::vector<Datagram>& stream, const std::vector<std::vector<bool>>& lost, std::int64_t* datagrams,
            std::int64_t* units) {
    for (std::size_t i = 0; i < stream.size(); ++i) {
      if (stream[i].bytes[1] != 98 && stream[i].bytes[1] != (98 | 0x80)) continue;
      for (std::size_t s = 0; s < depayloaders_.size(); ++s) {
        if (lost[s][i]) continue;
        *units += depayloaders_[s]->Push(stream[i]);
        ++*datagrams;
      }
    }
  }

 private:
  std::vector<std::unique_ptr<tevrtp_bench::GstDepayloader>> depayloaders_;
};

// Passes follow each other on the host's clock a frame apart, so the
// sessions see one running stream whose numbers repeat after a pass, long
// after their frames left.
unsigned int PassBase(int pass, const std::vector<Datagram>& stream) {
  return 1000u + static_cast<unsigned int>(pass) * (stream.back().arrivalMs + 34u);
}

void BM_ScaleBesideGst(benchmark::State& state, tevrtp_bench::FecKind fec) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Datagram> stream = tevrtp_bench::ScaleStream(fec);
  if (stream.empty()) return state.SkipWithError("no stream");
  const std::vector<std::vector<bool>> lost = LossPatterns(n, stream.size());

  const std::size_t heap0 = HeapInUse();
  GstFleet gst(n);
  if (!gst.ok()) return state.SkipWithError("rtph264depay not available");
  std::int64_t gstDatagrams = 0, gstUnits = 0;
  for (int p = 0; p < kWarmPasses; ++p) gst.Pass(stream, lost, &gstDatagrams, &gstUnits);
  const std::size_t heap1 = HeapInUse();
  SessionFleet ours(n, kHorizonMs);
  std::int64_t datagrams = 0;
  int pass = 0;
  for (; pass < kWarmPasses; ++pass) ours.Pass(stream, lost, PassBase(pass, stream), &datagrams);
  const std::size_t heap2 = HeapInUse();

  double ourNs = 0, gstNs = 0;
  std::int64_t ourDatagrams = 0, gstCounted = 0;
  std::uint64_t allocations = 0;
  const std::int64_t unitsBefore = ours.Units();
  gstUnits = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == oursFirst) {
        const std::uint64_t a0 = tevrtp_bench::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        ours.Pass(stream, lost, PassBase(pass++, stream), &datagrams);
        const double ns = tevrtp_bench::NsSince(t0);
        allocations += tevrtp_bench::AllocationCount() - a0;
        ourNs += ns;
        ourDatagrams += datagrams;
        state.SetIterationTime(ns * 1e-9);
      } else {
        std::int64_t given = 0;
        const auto t0 = std::chrono::steady_clock::now();
        gst.Pass(stream, lost, &given, &gstUnits);
        gstNs += tevrtp_bench::NsSince(t0);
        gstCounted += given;
      }
    }
    oursFirst = !oursFirst;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ns_per_dgram"] = ourNs / static_cast<double>(ourDatagrams);
  state.counters["gst_ns_per_dgram"] = gstNs / static_cast<double>(gstCounted);
  state.counters["x_gst"] = state.counters["ns_per_dgram"] / state.counters["gst_ns_per_dgram"];
  state.counters["allocs_per_dgram"] = static_cast<double>(allocations) / static_cast<double>(ourDatagrams);
  state.counters["kb_per_session"] = static_cast<double>(heap2 - heap1) / 1024.0 / n;
  state.counters["gst_kb_per_session"] = static_cast<double>(heap1 - heap0) / 1024.0 / n;
  state.counters["dgram_per_s_per_session"] =
      static_cast<double>(ourDatagrams) / iterations / n / tevrtp_bench::kScaleSeconds;
  state.counters["units_per_pass"] = static_cast<double>(ours.Units() - unitsBefore) / iterations / n;
  state.counters["gst_units_per_pass"] = static_cast<double>(gstUnits) / iterations / n;
}

// The same sessions spread over t threads, each session on one thread and
// each thread with its own sessions: the datagrams per second one thread
// takes (per_thread_dgram_per_s), to set beside the one-thread figure.
void BM_ScaleThreads(benchmark::State& state, tevrtp_bench::FecKind fec) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const std::vector<Datagram> stream = tevrtp_bench::ScaleStream(fec);
  if (stream.empty()) return state.SkipWithError("no stream");
  const int each = n / threads;
  std::vector<std::unique_ptr<SessionFleet>> fleets;
  std::vector<std::vector<std::vector<bool>>> lost;
  for (int t = 0; t < threads; ++t) {
    fleets.push_back(std::make_unique<SessionFleet>(each, kHorizonMs));
    lost.push_back(LossPatterns(each, stream.size()));
  }
  int pass = 0;
  const auto runPass = [&](std::vector<double>* ns, std::vector<std::int64_t>* given) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t, p = pass] {
        const auto t0 = std::chrono::steady_clock::now();
        fleets[static_cast<std::size_t>(t)]->Pass(stream, lost[static_cast<std::size_t>(t)], PassBase(p, stream),
                                                  &(*given)[static_cast<std::size_t>(t)]);
        (*ns)[static_cast<std::size_t>(t)] = tevrtp_bench::NsSince(t0);
      });
    }
    for (std::thread& w : workers) w.join();
    ++pass;
  };
  std::vector<double> ns(static_cast<std::size_t>(threads));
  std::vector<std::int64_t> given(static_cast<std::size_t>(threads));
  for (int p = 0; p < kWarmPasses; ++p) runPass(&ns, &given);
  double rateSum = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    runPass(&ns, &given);
    state.SetIterationTime(tevrtp_bench::NsSince(t0) * 1e-9);
    for (int t = 0; t < threads; ++t) {
      rateSum += static_cast<double>(given[static_cast<std::size_t>(t)]) / (ns[static_cast<std::size_t>(t)] * 1e-9);
    }
  }
  state.counters["per_thread_dgram_per_s"] = rateSum / threads / static_cast<double>(state.iterations());
}

void ScaleArgs(benchmark::internal::Benchmark* b) {
  for (int n : {1, 10, 100, 1000}) b->Arg(n);
  b->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
}

void ThreadArgs(benchmark::internal::Benchmark* b) {
  for (int t : {1, 2, 4, 8}) b->Args({1000, t});
  b->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_ScaleBesideGst, rs10_4, tevrtp_bench::FecKind::kRs)->Apply(ScaleArgs);
BENCHMARK_CAPTURE(BM_ScaleBesideGst, no_fec, tevrtp_bench::FecKind::kNone)->Apply(ScaleArgs);
BENCHMARK_CAPTURE(BM_ScaleThreads, rs10_4, tevrtp_bench::FecKind::kRs)->Apply(ThreadArgs);
BENCHMARK_CAPTURE(BM_ScaleThreads, no_fec, tevrtp_bench::FecKind::kNone)->Apply(ThreadArgs);

}  // namespace
