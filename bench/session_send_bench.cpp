// Send side of the session: packetization of an access-unit mix (single
// NAL unit, STAP-A and FU-A packets) into host-owned packets, alone and
// followed by XOR (one packet per 10) or Reed-Solomon (4 per 10) parity.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_alloc_counter.h"
#include "session_bench_measure.h"
#include "session_streams.h"

namespace {

using tevrtp_bench::FecKind;
using tevrtp_bench::FecPlan;

constexpr int kFrames = 300;
constexpr std::uint32_t kSeed = 20261222;

// Lets unique_ptr give the session back through DestroyTevRTPSession on each way out of the
// benchmark, the early error return included.
struct SenderDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};

// The spans borrow the packets' own buffers, so the packet array must outlive them and whatever
// copies from them.
std::vector<tevrtp_bench::Span> PacketSpans(CTevRtpPacket* packets, int count) {
  std::vector<tevrtp_bench::Span> spans;
  for (int i = 0; i < count; ++i) {
    spans.push_back({packets[i].get_buffer(), static_cast<std::size_t>(packets[i].get_packet_size())});
  }
  return spans;
}

void BM_SessionSend(benchmark::State& state, FecPlan plan) {
  std::vector<tevrtp_bench::PacketizeStep> steps = tevrtp_bench::AccessUnitMix(kFrames, kSeed);
  ITevRTPSession* raw = nullptr;
  // The null sink will do here, as this session is only asked to build packets.
  CreateTevRTPSession(&raw, nullptr, 0x5E4D0001, 2);
  std::unique_ptr<ITevRTPSession, SenderDeleter> sender(raw);
  // Both counts follow from the steps and the plan alone, so the arrays are allocated once,
  // outside the timing, and every iteration writes over the same packets.
  const int mediaCount = tevrtp_bench::TotalPackets(steps);
  const int fecCount = tevrtp_bench::FecPacketCount(mediaCount, plan);
  std::unique_ptr<CTevRtpPacket[]> media(new CTevRtpPacket[static_cast<std::size_t>(mediaCount)]);
  tevrtp_bench::FecPackets fec(plan.kind, fecCount);

  // One run before timing fixes the packet sizes the copy ceiling uses.
  if (tevrtp_bench::Packetize(sender.get(), steps, media.get()) != mediaCount ||
      tevrtp_bench::BuildFec(sender.get(), media.get(), mediaCount, plan, fec.data()) != fecCount) {
    return state.SkipWithError("packetization failed");
  }
  std::vector<tevrtp_bench::Span> spans = PacketSpans(media.get(), mediaCount);
  for (const tevrtp_bench::Span& s : PacketSpans(fec.data(), fecCount)) spans.push_back(s);
  std::int64_t bytes = 0;
  for (const tevrtp_bench::Span& s : spans) bytes += static_cast<std::int64_t>(s.size);
  tevrtp_bench::CopyCeiling ceiling(spans);
  // Parity counts as packets and bytes too, so the per-packet figures of a plan with FEC are
  // spread over media and parity together.
  tevrtp_bench::PerPacketFigures figures(mediaCount + fecCount, bytes);

  for (auto _ : state) {
    const std::uint64_t allocations = tevrtp_bench::AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    tevrtp_bench::Packetize(sender.get(), steps, media.get());
    tevrtp_bench::BuildFec(sender.get(), media.get(), mediaCount, plan, fec.data());
    // Makes the compiler treat the packet writes as visible, so they are finished before the clock
    // is read.
    benchmark::ClobberMemory();
    const double ns = tevrtp_bench::NsSince(t0);
    figures.AddWork(ns, tevrtp_bench::AllocationCount() - allocations);
    // The benchmarks use manual time, in seconds, which leaves the memcpy timing below out of the
    // result.
    state.SetIterationTime(ns * 1e-9);
    figures.AddCopy(ceiling.TimeOneCopy());
  }
  figures.Report(state);
}

// For 25 media packets the three plans would add 0, 3 and 12 parity packets, as a short last group
// is protected like a full one.
BENCHMARK_CAPTURE(BM_SessionSend, mix, FecPlan{FecKind::kNone, 0, 0})->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionSend, mix_xor_g10, FecPlan{FecKind::kXor, 10, 0})->UseManualTime();
BENCHMARK_CAPTURE(BM_SessionSend, mix_rs_k10_m4, FecPlan{FecKind::kRs, 10, 4})->UseManualTime();

}  // namespace
