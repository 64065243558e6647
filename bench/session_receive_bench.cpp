// Receive side of the session: the cost of InputReceivedData per datagram,
// from a fresh session to its destruction, for the access-unit mix with
// and without losses and FEC, for FU-A units of 1 to 2000 fragments in
// three arrival orders, and for a large Reed-Solomon block.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_alloc_counter.h"
#include "session_bench_measure.h"
#include "session_streams.h"

namespace {

using tevrtp_bench::ArrivalOrder;
using tevrtp_bench::Datagram;
using tevrtp_bench::FecKind;
using tevrtp_bench::FecPlan;

constexpr int kFrames = 300;
constexpr std::uint32_t kSeed = 20261222;
constexpr std::uint32_t kLossSeed = 5;
constexpr unsigned int kReceiverId = 0x5E4D0002;
constexpr int kFuaTotalPackets = 4000;
constexpr int kFuaFramePackets = 2000;

// Copies nothing; counts what a host would consume.
class CountingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override {
    units += 1;
    if (packet->get_packet_type() == packet_type_complete) complete += 1;
    bytes += packet->get_payload_size();
    return 0;
  }
  std::int64_t units = 0;
  std::int64_t complete = 0;
  std::int64_t bytes = 0;
};

std::vector<tevrtp_bench::Span> DatagramSpans(const std::vector<Datagram>& stream) {
  std::vector<tevrtp_bench::Span> spans;
  for (const Datagram& d : stream) spans.push_back({d.bytes.data(), d.bytes.size()});
  return spans;
}

// One iteration: a new session takes every datagram and is destroyed, so
// that freeing what it stored is part of the cost. Allocations are counted
// inside InputReceivedData only.
double ReceiveOnce(std::vector<Datagram>& stream, CountingSink& sink, std::uint64_t* allocations) {
  const auto t0 = std::chrono::steady_clock::now();
  ITevRTPSession* session = nullptr;
  CreateTevRTPSession(&session, &sink, kReceiverId, 2);
  const std::uint64_t before = tevrtp_bench::AllocationCount();
  for (Datagram& d : stream) {
    session->InputReceivedData(d.bytes.data(), static_cast<int>(d.bytes.size()), d.arrivalMs);
  }
  *allocations = tevrtp_bench::AllocationCount() - before;
  DestroyTevRTPSession(session);
  return tevrtp_bench::NsSince(t0);
}

// expectedUnits < 0: the stream has losses, so what arrives is reported
// but not checked.
void RunReceive(benchmark::State& state, std::vector<Datagram> stream, std::int64_t expectedUnits) {
  if (stream.empty()) return state.SkipWithError("no stream");
  tevrtp_bench::CopyCeiling ceiling(DatagramSpans(stream));
  tevrtp_bench::PerPacketFigures figures(static_cast<std::int64_t>(stream.size()), tevrtp_bench::TotalBytes(stream));
  CountingSink last;
  for (auto _ : state) {
    CountingSink sink;
    std::uint64_t allocations = 0;
    const double ns = ReceiveOnce(stream, sink, &allocations);
    figures.AddWork(ns, allocations);
    state.SetIterationTime(ns * 1e-9);
    figures.AddCopy(ceiling.TimeOneCopy());
    last = sink;
  }
  if (expectedUnits >= 0 && (last.units != expectedUnits || last.complete != expectedUnits)) {
    return state.SkipWithError(("delivered " + std::to_string(last.units) + " units, " +
                                std::to_string(last.complete) + " complete, expected " +
                                std::to_string(expectedUnits)).c_str());
  }
  figures.Report(state);
  state.counters["units_out"] = benchmark::Counter(static_cast<double>(last.units));
  state.counters["complete_out"] = benchmark::Counter(static_cast<double>(last.complete));
}

void BM_SessionReceiveMix(benchmark::State& state, FecPlan plan, double loss) {
  std::vector<tevrtp_bench::PacketizeStep> steps = tevrtp_bench::AccessUnitMix(kFrames, kSeed);
  std::vector<Datagram> stream = tevrtp_bench::SendStream(steps, plan);
  const bool lossy = loss > 0;
  if (lossy) stream = tevrtp_bench::DropIndependently(stream, loss, kLossSeed);
  RunReceive(state, std::move(stream), lossy ? -1 : tevrtp_bench::TotalUnits(steps));
}

void BM_SessionReceiveFua(benchmark::State& state, ArrivalOrder order) {
  const int fragments = static_cast<int>(state.range(0));
  RunReceive(state, tevrtp_bench::FuaStream(fragments, order, kFuaTotalPackets, kFuaFramePackets, kSeed),
             kFuaTotalPackets / fragments);
}

constexpr FecPlan kNoFec{FecKind::kNone, 0, 0};
constexpr FecPlan kXor10{FecKind::kXor, 10, 0};
constexpr FecPlan kRs10x4{FecKind::kRs, 10, 4};
constexpr FecPlan kRs48x16{FecKind::kRs, 48, 16};

BENCHMARK_CAPTURE(BM_SessionReceiveMix, no_loss, kNoFec, 0.0)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveMix, xor_g10_no_loss, kXor10, 0.0)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveMix, xor_g10_loss5, kXor10, 0.05)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveMix, rs_k10_m4_no_loss, kRs10x4, 0.0)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveMix, rs_k10_m4_loss5, kRs10x4, 0.05)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveMix, rs_k48_m16_no_loss, kRs48x16, 0.0)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveMix, rs_k48_m16_loss10, kRs48x16, 0.10)->UseManualTime();

BENCHMARK_CAPTURE(BM_SessionReceiveFua, in_order, ArrivalOrder::kInOrder)
    ->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveFua, reversed, ArrivalOrder::kReversed)
    ->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionReceiveFua, shuffled, ArrivalOrder::kShuffled)
    ->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->UseManualTime();

}  // namespace
