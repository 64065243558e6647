// The receive path beside GStreamer's rtph264depay (H.265: rtph265depay)
// on the same datagrams in the same process: per packet, the session's InputReceivedData (with its
// deliveries) against a push through the depayloader (with its output
// pulled), for four workloads at three arrival rates. The two take turns
// inside each iteration, and the ratio of their times is reported.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gst_depayloader.h"
#include "receiving_session.h"
#include "session_streams.h"
#include "tev_rtp_access_unit.h"
#include "tev_rtp_session_options.h"

namespace {

using tevrtp_bench::Datagram;

constexpr int kFrames = 300;
constexpr std::uint32_t kSeed = 20261222;
constexpr int kSingleUnits = 4000;
constexpr int kSinglePerAccessUnit = 4;
constexpr int kSingleBytes = 1000;

enum class Workload { kMix, kFua10, kFua2000, kSingle, kH265Fua10, kH265Single };

bool IsH265(Workload w) { return w == Workload::kH265Fua10 || w == Workload::kH265Single; }

// H.265 access units of unitsPerAu units of unitBytes each (TRAIL_R, TID
// 1), packetized by an H.265 session at MTU 1200: 11,000-byte units take
// 10 fragmentation units, 1000-byte units a single NAL unit packet each.
std::vector<Datagram> H265Stream(int unitBytes, int unitsPerAu, int accessUnits) {
  TevRTPSessionOptions options;
  InitTevRTPSessionOptions(&options);
  options.sourceId = 0x5E4D0265;
  options.codec = TEVRTP_CODEC_H265;
  ITevRTPSession* sender = nullptr;
  if (CreateTevRTPSessionWithOptions(&sender, nullptr, &options) != 0) return {};
  std::vector<Datagram> stream;
  std::vector<tevrtp_bench::Bytes> units(static_cast<std::size_t>(unitsPerAu));
  std::vector<CTevRtpPacket> packets(64);
  // Numbered as the other streams are, clear of the receiver's flush packet.
  unsigned short seq = tevrtp_bench::kFirstMediaSeq;
  for (int a = 0; a < accessUnits; ++a) {
    std::vector<int> lens;
    std::vector<unsigned char*> bufs;
    for (int u = 0; u < unitsPerAu; ++u) {
      tevrtp_bench::Bytes& unit = units[static_cast<std::size_t>(u)];
      unit.assign(static_cast<std::size_t>(unitBytes), static_cast<unsigned char>(a + u));
      unit[0] = 0x02;
      unit[1] = 0x01;
      lens.push_back(unitBytes);
      bufs.push_back(unit.data());
    }
    const int n = TevRTPPacketizeAccessUnit(sender, static_cast<unsigned int>(a) * 3000, unitsPerAu, lens.data(),
                                            bufs.data(), 1200, packets.data(), 64);
    for (int i = 0; i < n; ++i) {
      CTevRtpPacket& p = packets[static_cast<std::size_t>(i)];
      p.set_sequence_number(seq++);
      Datagram d;
      d.bytes.assign(p.get_buffer(), p.get_buffer() + p.get_packet_size());
      stream.push_back(std::move(d));
    }
  }
  DestroyTevRTPSession(sender);
  return stream;
}
// Access units per second; kLink: as fast as a 1 Gbit/s link brings them.
constexpr int kLink = 0;

std::vector<Datagram> SingleNalStream() {
  std::vector<tevrtp_bench::PacketizeStep> steps;
  for (int i = 0; i < kSingleUnits; ++i) {
    tevrtp_bench::PacketizeStep step;
    step.kind = tevrtp_bench::NalKind::kSingle;
    step.timestamp = static_cast<unsigned int>(i / kSinglePerAccessUnit) * 3000;
    step.nals.push_back(tevrtp_bench::Bytes(kSingleBytes, static_cast<unsigned char>(i)));
    step.nals.back()[0] = 0x41;
    steps.push_back(std::move(step));
  }
  return tevrtp_bench::SendStream(steps, tevrtp_bench::FecPlan{});
}

std::vector<Datagram> MakeStream(Workload w) {
  switch (w) {
    case Workload::kMix: {
      std::vector<tevrtp_bench::PacketizeStep> steps = tevrtp_bench::AccessUnitMix(kFrames, kSeed);
      return tevrtp_bench::SendStream(steps, tevrtp_bench::FecPlan{});
    }
    case Workload::kFua10:
      return tevrtp_bench::FuaStream(10, tevrtp_bench::ArrivalOrder::kInOrder, 4000, 10, kSeed);
    case Workload::kFua2000:
      return tevrtp_bench::FuaStream(2000, tevrtp_bench::ArrivalOrder::kInOrder, 4000, 2000, kSeed);
    case Workload::kSingle:
      return SingleNalStream();
    // As many packets as the H.264 workloads of the same shape.
    case Workload::kH265Fua10:
      return H265Stream(11000, 1, 400);
    case Workload::kH265Single:
      return H265Stream(kSingleBytes, kSinglePerAccessUnit, kSingleUnits / kSinglePerAccessUnit);
  }
  return {};
}

// Arrival times for the rate: each access unit (a run of one RTP
// timestamp) 1000 / rate ms after the one before, or each datagram when a
// 1 Gbit/s link has carried the bytes before it.
void Retime(std::vector<Datagram>& stream, int rate) {
  std::uint64_t bytes = 0;
  int unit = -1;
  unsigned int ts = 0;
  for (Datagram& d : stream) {
    const unsigned int dts = (unsigned(d.bytes[4]) << 24) | (unsigned(d.bytes[5]) << 16) |
                             (unsigned(d.bytes[6]) << 8) | unsigned(d.bytes[7]);
    if (unit < 0 || dts != ts) ++unit;
    ts = dts;
    d.arrivalMs = rate == kLink ? static_cast<unsigned int>(bytes * 8 / 1000000)
                                : static_cast<unsigned int>(unit * 1000 / rate);
    bytes += d.bytes.size();
  }
}

void BM_ReceiveBesideGst(benchmark::State& state, Workload w) {
  const int rate = static_cast<int>(state.range(0));
  std::vector<Datagram> stream = MakeStream(w);
  if (stream.empty()) return state.SkipWithError("no stream");
  Retime(stream, rate);
  tevrtp_bench::GstDepayloader gst(IsH265(w));
  if (!gst.ok()) return state.SkipWithError("the depayloader is not available");
  tevrtp_bench::ReceivingSession session(stream, IsH265(w));
  std::uint64_t allocations = 0;
  std::int64_t gstUnits = 0;
  session.Pass(&allocations);  // warm-up for both
  gst.Pass(stream, &gstUnits);
  double ourNs = 0, gstNs = 0;
  std::uint64_t ourAllocations = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double ns = 0;
    if (oursFirst) ns = session.Pass(&allocations);
    gstNs += gst.Pass(stream, &gstUnits);
    if (!oursFirst) ns = session.Pass(&allocations);
    oursFirst = !oursFirst;
    ourNs += ns;
    ourAllocations += allocations;
    state.SetIterationTime(ns * 1e-9);
  }
  const double packets = static_cast<double>(stream.size()) * static_cast<double>(state.iterations());
  state.counters["ns_per_pkt"] = ourNs / packets;
  state.counters["gst_ns_per_pkt"] = gstNs / packets;
  state.counters["x_gst"] = ourNs / gstNs;
  state.counters["allocs_per_pkt"] = static_cast<double>(ourAllocations) / packets;
  state.counters["units_out"] = static_cast<double>(session.sink().units - 1);
  state.counters["gst_units_out"] = static_cast<double>(gstUnits);
}

#define TEVRTP_DEPAY_BENCH(name, workload) \
  BENCHMARK_CAPTURE(BM_ReceiveBesideGst, name, workload)->Arg(30)->Arg(120)->Arg(kLink)->UseManualTime()

TEVRTP_DEPAY_BENCH(mix, Workload::kMix);
TEVRTP_DEPAY_BENCH(fua10, Workload::kFua10);
TEVRTP_DEPAY_BENCH(fua2000, Workload::kFua2000);
TEVRTP_DEPAY_BENCH(single, Workload::kSingle);
TEVRTP_DEPAY_BENCH(h265_fu10, Workload::kH265Fua10);
TEVRTP_DEPAY_BENCH(h265_single, Workload::kH265Single);

}  // namespace
