// Receive side of the session: the cost of InputReceivedData per datagram
// in a long-running session, for the access-unit mix with
// and without losses and FEC, for FU-A units of 1 to 2000 fragments in
// three arrival orders, for a large Reed-Solomon block, and for media
// arriving beside as many Reed-Solomon packets as a session keeps, all
// waiting for the window the media fills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_alloc_counter.h"
#include "receiving_session.h"
#include "session_bench_measure.h"
#include "session_streams.h"

namespace {

using tevrtp_bench::ArrivalOrder;
using tevrtp_bench::CountingSink;
using tevrtp_bench::ReceivingSession;
using tevrtp_bench::Datagram;
using tevrtp_bench::FecKind;
using tevrtp_bench::FecPlan;

constexpr int kFrames = 300;
constexpr std::uint32_t kSeed = 20261222;
constexpr std::uint32_t kLossSeed = 5;
constexpr int kFuaTotalPackets = 4000;
constexpr int kFuaFramePackets = 2000;

std::vector<tevrtp_bench::Span> DatagramSpans(const std::vector<Datagram>& stream) {
  std::vector<tevrtp_bench::Span> spans;
  for (const Datagram& d : stream) spans.push_back({d.bytes.data(), d.bytes.size()});
  return spans;
}

// expectedUnits < 0: the stream has losses, so what arrives is reported
// but not checked. Counts include the flush packet.
void RunReceive(benchmark::State& state, std::vector<Datagram> stream, std::int64_t expectedUnits) {
  if (stream.empty()) return state.SkipWithError("no stream");
  tevrtp_bench::CopyCeiling ceiling(DatagramSpans(stream));
  tevrtp_bench::PerPacketFigures figures(static_cast<std::int64_t>(stream.size()) + 1,
                                         tevrtp_bench::TotalBytes(stream));
  ReceivingSession receiver(stream);
  std::uint64_t allocations = 0;
  receiver.Pass(&allocations);  // warm-up: the stores reach their steady size
  for (auto _ : state) {
    const double ns = receiver.Pass(&allocations);
    figures.AddWork(ns, allocations);
    state.SetIterationTime(ns * 1e-9);
    figures.AddCopy(ceiling.TimeOneCopy());
  }
  const CountingSink& last = receiver.sink();
  if (expectedUnits >= 0 && (last.units != expectedUnits + 1 || last.complete != expectedUnits + 1)) {
    return state.SkipWithError(("delivered " + std::to_string(last.units) + " units, " +
                                std::to_string(last.complete) + " complete, expected " +
                                std::to_string(expectedUnits + 1)).c_str());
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

// 1024 RS packets (k = 200, m = 50) that each wait for media numbers 1000
// to 1199 and have no other FEC packet of their block at hand, then single
// NAL packets 1000 to 1149: every arrival is in every kept packet's window,
// and the block never has enough to be rebuilt.
std::vector<Datagram> KeptRsFloodStream() {
  constexpr int kKept = 1024;
  constexpr int kMedia = 150;
  std::vector<Datagram> stream;
  const auto rtp = [](unsigned short seq, unsigned char pt, unsigned int ts) {
    return tevrtp_bench::Bytes{0x80, pt, static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq),
                               static_cast<unsigned char>(ts >> 24), static_cast<unsigned char>(ts >> 16),
                               static_cast<unsigned char>(ts >> 8), static_cast<unsigned char>(ts),
                               0x5E, 0x4D, 0x00, 0x01};
  };
  for (int i = 0; i < kKept; ++i) {
    Datagram d{rtp(static_cast<unsigned short>(2000 + 64 * i), 111, 3000), 0};
    // RS header: SN base 1000, length recovery 100, index 0, m = 50, k = 200.
    const tevrtp_bench::Bytes header = {0x03, 0xE8, 0x00, 0x64, 0x00, 50, 200, 0x00};
    d.bytes.insert(d.bytes.end(), header.begin(), header.end());
    d.bytes.resize(d.bytes.size() + 100, 0x5A);
    stream.push_back(std::move(d));
  }
  for (int i = 0; i < kMedia; ++i) {
    Datagram d{rtp(static_cast<unsigned short>(tevrtp_bench::kFirstMediaSeq + i), 98, 6000), 1};
    d.bytes.push_back(0x41);
    d.bytes.resize(d.bytes.size() + 99, static_cast<unsigned char>(i));
    stream.push_back(std::move(d));
  }
  return stream;
}

void BM_SessionReceiveKeptRsFlood(benchmark::State& state) { RunReceive(state, KeptRsFloodStream(), 150); }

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

BENCHMARK(BM_SessionReceiveKeptRsFlood)->UseManualTime();

}  // namespace
