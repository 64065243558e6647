#include "simulation.h"

#include <cstdio>
#include <map>
#include <memory>
#include <queue>
#include <vector>

#include "media_receiver.h"
#include "media_sender.h"
#include "nal_match.h"
#include "picture_order.h"
#include "residual_bound.h"
#include "rtcp_exchange.h"
#include "tev_rtcp_stack.h"
#include "tev_rtp_session.h"

namespace tevrtp_sim {
namespace {

using hostkit::Datagram;
using hostkit::MediaPacketInfo;

constexpr uint32_t kSenderSsrc = 0x7E5E0001;
constexpr uint32_t kReceiverSsrc = 0x7E5E0002;
constexpr uint32_t kTimestampBase = 0;
constexpr int64_t kRtcpIntervalUs = 1000000;  // one receiver report per simulated second
constexpr uint64_t kReverseSeedSalt = 0x5DEECE66Dull;

struct SentPacket {
  Datagram datagram;
  int64_t send_us = 0;
  hostkit::Transit transit;
};

enum class EventKind { kArrival = 0, kDeadline = 1, kRtcpTick = 2, kRtcpArrival = 3 };

struct Event {
  int64_t time_us;
  EventKind kind;
  uint64_t order;  // keeps equal times in the order they were scheduled
  size_t index;    // packet, frame or RTCP packet
  bool operator>(const Event& o) const {
    if (time_us != o.time_us) return time_us > o.time_us;
    if (kind != o.kind) return kind > o.kind;
    return order > o.order;
  }
};

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};
struct StackDeleter {
  void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
};

class Simulation {
 public:
  Simulation(const SimConfig& config, hostkit::InputStream& stream)
      : config_(config), stream_(stream), reverse_(config.channel, config.seed ^ kReverseSeedSalt) {}

  bool Run(SimResult& result, std::string& error);

 private:
  bool Send(std::string& error);
  void Transmit(std::vector<Datagram>& datagrams, int64_t send_us, hostkit::Channel& forward);
  void Schedule(EventKind kind, int64_t time_us, size_t index) {
    queue_.push(Event{time_us, kind, next_order_++, index});
  }
  void Dispatch(const Event& e);
  void SendReceiverReport(int64_t now_us);
  void Summarize(SimResult& result);
  int64_t CountRebuilt() const;
  std::vector<hostkit::BlockLosses> BlockFates() const;
  std::vector<hostkit::MediaFate> MediaFates(const std::vector<hostkit::BlockLosses>& blocks) const;

  const SimConfig& config_;
  hostkit::InputStream& stream_;
  std::unique_ptr<ITevRTPSession, SessionDeleter> sender_;
  std::unique_ptr<ITevRTCPStack, StackDeleter> rtcp_;
  hostkit::MediaReceiver receiver_;
  std::unique_ptr<hostkit::MediaSender> media_sender_;
  std::unique_ptr<hostkit::SenderReportReader> reader_;
  hostkit::Channel reverse_;
  std::vector<SentPacket> sent_;
  std::vector<MediaPacketInfo> info_;
  std::vector<uint32_t> frame_ts_;
  std::vector<hostkit::Bytes> rtcp_in_flight_;
  int64_t rtcp_sent_ = 0;
  int64_t end_us_ = 0;
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue_;
  uint64_t next_order_ = 0;
};

int64_t FrameSendUs(size_t index, double fps) {
  return static_cast<int64_t>(static_cast<double>(index) * 1e6 / fps + 0.5);
}

bool Simulation::Send(std::string& error) {
  ITevRTPSession* s = nullptr;
  CreateTevRTPSession(&s, nullptr, kSenderSsrc, 2);
  if (s == nullptr) {
    error = "CreateTevRTPSession gave no sender session";
    return false;
  }
  sender_.reset(s);
  media_sender_ = std::make_unique<hostkit::MediaSender>(s, config_.mtu, config_.fec);
  const hostkit::SpanRule span{EffectiveSpan(config_), config_.latency_ms, config_.channel.delay_ms};
  media_sender_->SetSpan(span, FrameSendUs(1, config_.fps));
  hostkit::Channel forward(config_.channel, config_.seed);
  const hostkit::PictureOrder order = hostkit::ComputePictureOrder(stream_.nals, stream_.units);
  for (size_t i = 0; i < stream_.units.size(); ++i) {
    const uint32_t ts = hostkit::PresentationTimestamp(order, kTimestampBase, i, config_.fps);
    frame_ts_.push_back(ts);
    std::vector<Datagram> datagrams;
    const int64_t send_us = FrameSendUs(i, config_.fps);
    if (!media_sender_->SendAccessUnit(stream_.nals, stream_.units[i], ts, datagrams, &info_, error, send_us) ||
        (i + 1 == stream_.units.size() && !media_sender_->Flush(datagrams, error))) {
      return false;
    }
    Transmit(datagrams, send_us, forward);
    const int64_t deadline = send_us + static_cast<int64_t>(config_.latency_ms * 1000.0);
    Schedule(EventKind::kDeadline, deadline, i);
    end_us_ = std::max(end_us_, deadline);
  }
  return true;
}

void Simulation::Transmit(std::vector<Datagram>& datagrams, int64_t send_us, hostkit::Channel& forward) {
  for (Datagram& d : datagrams) {
    SentPacket p{std::move(d), send_us, forward.Send(send_us)};
    if (!p.transit.lost) Schedule(EventKind::kArrival, p.transit.arrival_us, sent_.size());
    sent_.push_back(std::move(p));
  }
}

void Simulation::SendReceiverReport(int64_t now_us) {
  if (!receiver_.seen_media()) return;
  const hostkit::Bytes rr =
      hostkit::BuildReceiverReport(rtcp_.get(), kReceiverSsrc, receiver_.media_ssrc(),
                                   receiver_.stats().MakeReport(), "receiver@tevrtp-sim");
  if (rr.empty()) return;
  rtcp_sent_ += 1;
  const hostkit::Transit t = reverse_.Send(now_us);
  if (t.lost) return;
  rtcp_in_flight_.push_back(rr);
  Schedule(EventKind::kRtcpArrival, t.arrival_us, rtcp_in_flight_.size() - 1);
}

void Simulation::Dispatch(const Event& e) {
  switch (e.kind) {
    case EventKind::kArrival: {
      const hostkit::Bytes& b = sent_[e.index].datagram.bytes;
      receiver_.Input(b.data(), b.size(), static_cast<uint32_t>(e.time_us / 1000),
                      static_cast<uint32_t>(e.time_us * 9 / 100));
      break;
    }
    case EventKind::kDeadline:
      receiver_.CloseFrame(frame_ts_[e.index]);
      break;
    case EventKind::kRtcpTick:
      SendReceiverReport(e.time_us);
      if (e.time_us + kRtcpIntervalUs <= end_us_) {
        Schedule(EventKind::kRtcpTick, e.time_us + kRtcpIntervalUs, 0);
      }
      break;
    case EventKind::kRtcpArrival: {
      const hostkit::Bytes& b = rtcp_in_flight_[e.index];
      reader_->Read(b.data(), b.size());
      break;
    }
  }
}

bool Simulation::Run(SimResult& result, std::string& error) {
  ITevRTCPStack* stack = nullptr;
  CreateTevRTCPStack(&stack);
  if (stack == nullptr) {
    error = "CreateTevRTCPStack gave no stack";
    return false;
  }
  rtcp_.reset(stack);
  reader_ = std::make_unique<hostkit::SenderReportReader>(stack, kSenderSsrc);
  if (!receiver_.Open(kReceiverSsrc, error) || !Send(error)) return false;
  if (kRtcpIntervalUs <= end_us_) Schedule(EventKind::kRtcpTick, kRtcpIntervalUs, 0);
  while (!queue_.empty()) {
    const Event e = queue_.top();
    queue_.pop();
    Dispatch(e);
  }
  // A last report once everything has arrived, so the sender hears the end.
  SendReceiverReport(end_us_ + 1);
  while (!queue_.empty()) {
    const Event e = queue_.top();
    queue_.pop();
    Dispatch(e);
  }
  Summarize(result);
  return true;
}

// A lost media packet counts as rebuilt when its bytes reached the sink:
// a single or aggregation packet when a unit was delivered under its
// sequence number, a fragment when its unit was delivered at least up to
// the fragment's end.
int64_t Simulation::CountRebuilt() const {
  std::map<uint16_t, size_t> longest;  // by delivered sequence number, first unit
  for (const hostkit::UnitDelivery& d : receiver_.deliveries()) {
    size_t& l = longest[d.seq];
    if (d.ordinal == 0 && d.length > l) l = d.length;
    if (d.ordinal == 0 && l == 0) l = 1;  // an empty unit still marks its packet delivered
  }
  std::map<uint16_t, const MediaPacketInfo*> by_seq;
  for (const MediaPacketInfo& m : info_) by_seq[m.seq] = &m;
  int64_t rebuilt = 0;
  for (const SentPacket& p : sent_) {
    if (p.datagram.fec || !p.transit.lost) continue;
    auto m = by_seq.find(p.datagram.seq);
    if (m == by_seq.end()) continue;
    auto l = longest.find(m->second->unit_seq);
    if (l == longest.end()) continue;
    const bool fragment = m->second->kind == hostkit::PacketKind::kFuA;
    if (!fragment || l->second >= m->second->covers) rebuilt += 1;
  }
  return rebuilt;
}

std::vector<hostkit::BlockLosses> Simulation::BlockFates() const {
  std::vector<hostkit::BlockLosses> blocks;
  for (const SentPacket& p : sent_) {
    if (p.datagram.block < 0) {
      // Unprotected: a block of one media packet and no FEC.
      blocks.push_back(hostkit::BlockLosses{1, 0, p.transit.lost ? 1 : 0, 0});
      continue;
    }
    const size_t b = static_cast<size_t>(p.datagram.block);
    if (blocks.size() <= b) blocks.resize(b + 1);
    hostkit::BlockLosses& bl = blocks[b];
    (p.datagram.fec ? bl.fec : bl.media) += 1;
    if (p.transit.lost) (p.datagram.fec ? bl.fec_lost : bl.media_lost) += 1;
  }
  return blocks;
}

std::vector<hostkit::MediaFate> Simulation::MediaFates(
    const std::vector<hostkit::BlockLosses>& blocks) const {
  std::map<uint16_t, const MediaPacketInfo*> by_seq;
  for (const MediaPacketInfo& m : info_) by_seq[m.seq] = &m;
  std::vector<hostkit::MediaFate> fates;
  for (const SentPacket& p : sent_) {
    if (p.datagram.fec) continue;
    hostkit::MediaFate f;
    f.lost = p.transit.lost;
    f.rebuildable = p.datagram.block >= 0 &&
                    hostkit::BlockRebuildable(config_.fec, blocks[static_cast<size_t>(p.datagram.block)]);
    auto m = by_seq.find(p.datagram.seq);
    if (m != by_seq.end()) {
      f.fragment = m->second->kind == hostkit::PacketKind::kFuA;
      f.unit = m->second->unit_seq;
    }
    fates.push_back(f);
  }
  return fates;
}

void Simulation::Summarize(SimResult& result) {
  hostkit::RunReport& r = result.report;
  const hostkit::SenderTotals& t = media_sender_->totals();
  r.program = "tevrtp-sim";
  r.input = stream_.path;
  r.fec = hostkit::DescribeFec(config_.fec, EffectiveSpan(config_));
  r.channel = DescribeChannel(config_);
  r.media_sent = t.media_packets;
  r.fec_sent = t.fec_packets;
  r.media_bytes = t.media_bytes;
  r.fec_bytes = t.fec_bytes;
  int64_t media_lost = 0, fec_lost = 0;
  for (const SentPacket& p : sent_) {
    if (p.transit.lost) (p.datagram.fec ? fec_lost : media_lost) += 1;
  }
  r.media_lost = media_lost;
  r.fec_lost = fec_lost;
  r.media_received = receiver_.media_received();
  const int64_t rebuilt = CountRebuilt();
  r.rebuilt = rebuilt;
  r.residual = media_lost - rebuilt;
  const std::vector<hostkit::BlockLosses> blocks = BlockFates();
  result.blocks = media_sender_->blocks();
  r.bound_packets = hostkit::BoundResidual(config_.fec, blocks);
  r.bound = hostkit::SinkBoundResidual(MediaFates(blocks));
  const hostkit::MatchResult m = hostkit::MatchNalUnits(stream_.nals, stream_.units, receiver_.frames());
  r.nal_total = static_cast<int64_t>(stream_.nals.size());
  r.nal_intact = static_cast<int64_t>(m.intact);
  r.nal_damaged = static_cast<int64_t>(m.damaged);
  r.nal_missing = static_cast<int64_t>(m.missing);
  r.nal_extras = static_cast<int64_t>(m.extras);
  r.nal_errors = static_cast<int64_t>(m.errors);
  r.nal_unmatched = static_cast<int64_t>(m.unmatched);
  r.frames_total = static_cast<int64_t>(m.frames_total);
  r.frames_complete = static_cast<int64_t>(m.frames_complete);
  r.late_units = receiver_.late_units();
  r.rtcp = reader_->figures();
  r.rtcp.reports_sent = rtcp_sent_;
  if (!r.rtcp.reports_received.has_value()) r.rtcp.reports_received = 0;
  result.output = receiver_.AnnexB();
}

}  // namespace

std::string DescribeChannel(const SimConfig& c) {
  char buf[256];
  const hostkit::ChannelConfig& ch = c.channel;
  if (ch.burst > 0) {
    std::snprintf(buf, sizeof(buf), "Gilbert-Elliott loss %.2f %% (mean burst %g)", 100 * ch.loss, ch.burst);
  } else {
    std::snprintf(buf, sizeof(buf), "independent loss %.2f %%", 100 * ch.loss);
  }
  std::string out = buf;
  std::snprintf(buf, sizeof(buf), ", delay %g ms, jitter %g ms, reorder %g, seed %llu, latency %g ms",
                ch.delay_ms, ch.jitter_ms, ch.reorder, static_cast<unsigned long long>(c.seed),
                c.latency_ms);
  return out + buf;
}

int EffectiveSpan(const SimConfig& config) {
  if (config.fec_span > 0) return config.fec_span;
  return hostkit::AutoSpanFrames(1000.0 / config.fps, config.latency_ms, config.channel.delay_ms);
}

bool RunSimulation(const SimConfig& config, hostkit::InputStream& stream, SimResult& result,
                   std::string& error) {
  Simulation sim(config, stream);
  return sim.Run(result, error);
}

}  // namespace tevrtp_sim
