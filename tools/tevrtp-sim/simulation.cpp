#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "codec_session.h"
#include "frame_packets.h"
#include "sim_engine.h"
#include "rtp_header.h"

namespace tevrtp_sim {
namespace engine {
namespace {

constexpr uint32_t kSenderSsrc = 0x7E5E0001;
constexpr uint32_t kReceiverSsrc = 0x7E5E0002;
constexpr uint32_t kRtxSsrc = 0x7E5E0003;
constexpr uint32_t kTimestampBase = 0;
constexpr int64_t kRtcpIntervalUs = 1000000;  // one receiver report per simulated second
constexpr int64_t kNackTickUs = 5000;         // how often the receiver looks for NACKs due
// Gives the reverse channel a seed of its own, so it does not repeat the forward channel's draws,
// while a run stays repeatable from the one configured seed.
constexpr uint64_t kReverseSeedSalt = 0x5DEECE66Dull;
const char* const kCname = "receiver@tevrtp-sim";


// The receiver's view of the round trip: the channel's base delay both ways
// and its jitter; the margin covers the reordering hold besides. It closes
// a frame when the sender's deadline has come, less the delay it expects.
tev_repair_receiver_config_t ReceiverRepairConfig(const SimConfig& c) {
  tev_repair_receiver_config_t r = hostkit::RepairReceiverConfig(kCname);
  r.own_ssrc = kReceiverSsrc;
  r.nack = c.nack ? 1 : 0;
  r.rtt_ms = static_cast<uint32_t>(std::lround(2 * c.channel.delay_ms + c.channel.jitter_ms));
  r.margin_ms = static_cast<uint32_t>(
      std::lround(10 + c.channel.jitter_ms + (c.channel.reorder > 0 ? c.channel.reorder_hold_ms : 0)));
  r.poll_interval_ms = static_cast<uint32_t>(kNackTickUs / 1000);
  r.frame_wait_ms = static_cast<uint32_t>(std::lround(std::max(1.0, c.latency_ms - c.channel.delay_ms)));
  return r;
}

tev_repair_sender_config_t SenderRepairConfig(const SimConfig& c, const hostkit::InputStream& stream) {
  tev_repair_sender_config_t s = hostkit::RepairSenderConfig();
  s.media_ssrc = kSenderSsrc;
  s.rtx_ssrc = kRtxSsrc;
  s.nack = c.nack ? 1 : 0;
  s.adaptive_fec = c.fec.adaptive ? 1 : 0;
  s.latency_ms = static_cast<uint32_t>(std::lround(c.latency_ms));
  s.history_ms = s.latency_ms;
  s.delay_ms = static_cast<uint32_t>(std::lround(c.channel.delay_ms));
  s.frame_interval_us = static_cast<uint32_t>(std::lround(1e6 / c.fps));
  s.max_span_frames = static_cast<uint32_t>(EffectiveSpan(c));
  s.packets_per_frame_milli =
      static_cast<uint32_t>(std::lround(1000 * hostkit::PacketsPerFrame(stream.nals, stream.units, c.mtu, stream.codec)));
  s.target_ppm = static_cast<uint32_t>(std::lround(c.target * 1e6));
  if (c.budget < 1e6) s.max_overhead_permille = static_cast<uint32_t>(std::lround(c.budget * 1000));
  return s;
}

// The reverse path's bursts are counted, like the forward path's, in
// packets of the media flow; the sparse RTCP packets on it see the loss
// state as it stands when they are sent, one media packet interval per step.
int64_t ReverseStepUs(const SimConfig& c, const hostkit::InputStream& stream) {
  const double per_frame = hostkit::PacketsPerFrame(stream.nals, stream.units, c.mtu, stream.codec);
  if (per_frame <= 0.0) return 0;
  return std::max<int64_t>(1, static_cast<int64_t>(1e6 / (c.fps * per_frame)));
}

}  // namespace

// Worked out from the index instead of adding up intervals, so rounding never accumulates: at 30
// fps frames 1, 2 and 3 go out at 33333, 66667 and 100000 us.
int64_t FrameSendUs(size_t index, double fps) {
  return static_cast<int64_t>(static_cast<double>(index) * 1e6 / fps + 0.5);
}

Simulation::Simulation(const SimConfig& config, hostkit::InputStream& stream)
    : config_(config),
      stream_(stream),
      forward_(config.channel, config.seed),
      reverse_(config.channel, config.seed ^ kReverseSeedSalt, ReverseStepUs(config, stream)) {}

bool Simulation::Open(std::string& error) {
  ITevRTCPStack* stack = nullptr;
  CreateTevRTCPStack(&stack);
  ITevRTPSession* s = nullptr;
  s = hostkit::CreateCodecSession(stream_.codec, nullptr, kSenderSsrc);
  rtcp_.reset(stack);
  sender_.reset(s);
  if (stack == nullptr || s == nullptr) {
    error = "the library gave no RTCP stack or sender session";
    return false;
  }
  reader_ = std::make_unique<hostkit::SenderReportReader>(stack, kSenderSsrc);
  media_sender_ = std::make_unique<hostkit::MediaSender>(s, config_.mtu, config_.fec, stream_.codec);
  const hostkit::SpanRule span{EffectiveSpan(config_), config_.latency_ms, config_.channel.delay_ms};
  media_sender_->SetSpan(span, FrameSendUs(1, config_.fps));
  order_ = hostkit::ComputePictureOrder(stream_.nals, stream_.units, stream_.codec);
  if (!OpenRepair(error)) return false;
  return receiver_.Open(kReceiverSsrc, error, stream_.codec);
}

bool Simulation::OpenRepair(std::string& error) {
  repair_sender_ = hostkit::MakeRepairSender(SenderRepairConfig(config_, stream_));
  repair_receiver_ = hostkit::MakeRepairReceiver(ReceiverRepairConfig(config_));
  if (!repair_sender_ || !repair_receiver_) {
    error = "the library refused the repair objects' configuration";
    return false;
  }
  // rs:auto: the first plan, before any report.
  if (config_.fec.adaptive) hostkit::ApplyFecPlan(*repair_sender_, *media_sender_);
  return true;
}

bool Simulation::SendFrame(size_t i, int64_t now_us) {
  const uint32_t ts = hostkit::PresentationTimestamp(order_, kTimestampBase, i, config_.fps);
  frame_ts_.push_back(ts);
  std::vector<hostkit::Datagram> datagrams;
  const bool last = i + 1 == stream_.units.size();
  if (!media_sender_->SendAccessUnit(stream_.nals, stream_.units[i], ts, datagrams, &info_, error_, now_us) ||
      (last && !media_sender_->Flush(datagrams, error_))) {
    return false;
  }
  const int64_t deadline = now_us + static_cast<int64_t>(config_.latency_ms * 1000.0);
  for (const hostkit::Datagram& d : datagrams) {
    if (!d.fec) deadline_us_[d.seq] = deadline;
  }
  hostkit::NoteSent(*repair_sender_, datagrams, now_us);
  Transmit(datagrams, now_us, false);
  Schedule(EventKind::kDeadline, deadline, i);
  if (!last) Schedule(EventKind::kSendFrame, FrameSendUs(i + 1, config_.fps), i + 1);
  return true;
}

void Simulation::Transmit(std::vector<hostkit::Datagram>& datagrams, int64_t send_us, bool rtx) {
  for (hostkit::Datagram& d : datagrams) {
    SentPacket p{std::move(d), send_us, forward_.Send(send_us), rtx, 0};
    if (rtx) {
      // The OSN leads the payload (RFC 4588 4).
      const hostkit::Bytes& b = p.datagram.bytes;
      const size_t header = hostkit::RtpHeaderSize(b.data(), b.size());
      if (header == 0 || b.size() - header < 2) continue;
      p.original = static_cast<uint16_t>(b[header] << 8 | b[header + 1]);
    }
    if (!p.transit.lost) Schedule(EventKind::kArrival, p.transit.arrival_us, sent_.size());
    sent_.push_back(std::move(p));
  }
}

// The deadline the receiver works with: the frame's first arrival, less
// the delay it expects, plus the latency it grants.
int64_t Simulation::ReceiverDeadlineMs(uint32_t ts) const {
  // Mirrors the sender's deadline without knowing the send time: first arrival at 150 ms, latency
  // 200 ms and delay 30 ms give 320 ms, right for a frame sent at 120 ms. Jitter on the first
  // arrival moves it later.
  return static_cast<int64_t>(receiver_.FirstArrival(ts)) +
         static_cast<int64_t>(config_.latency_ms - config_.channel.delay_ms);
}

void Simulation::Arrive(size_t index, int64_t now_us) {
  const SentPacket& p = sent_[index];
  const hostkit::Bytes& b = p.datagram.bytes;
  const uint32_t now_ms = static_cast<uint32_t>(now_us / 1000);
  if (p.rtx) {
    hostkit::Bytes original;
    if (!hostkit::Unwrap(*repair_receiver_, b.data(), b.size(), now_us, original) ||
        !receiver_.InputResent(original.data(), original.size(), now_ms)) {
      return;
    }
    auto d = deadline_us_.find(p.original);
    if (d != deadline_us_.end() && now_us <= d->second) {
      resent_in_time_.insert(p.original);
    } else {
      resent_too_late_ += 1;
    }
  } else {
    receiver_.Input(b.data(), b.size(), now_ms);
    hostkit::Bytes unused;
    hostkit::Unwrap(*repair_receiver_, b.data(), b.size(), now_us, unused);
  }
  PollNacks(now_us);
}

void Simulation::SendRtcp(const hostkit::Bytes& packet, int64_t now_us) {
  const hostkit::Transit t = reverse_.Send(now_us);
  // A lost packet is not stored and gets no event, so the sender simply never hears it.
  if (t.lost) return;
  rtcp_in_flight_.push_back(packet);
  Schedule(EventKind::kRtcpArrival, t.arrival_us, rtcp_in_flight_.size() - 1);
}

void Simulation::SendReceiverReport(int64_t now_us) {
  const hostkit::Bytes rr = hostkit::TakeReport(*repair_receiver_, now_us);
  if (rr.empty()) return;
  rtcp_sent_ += 1;
  SendRtcp(rr, now_us);
}

void Simulation::PollNacks(int64_t now_us) {
  if (!config_.nack) return;
  for (const hostkit::Bytes& nack : hostkit::TakeRtcp(*repair_receiver_, now_us)) SendRtcp(nack, now_us);
}

void Simulation::ReadRtcp(size_t index, int64_t now_us) {
  const hostkit::Bytes& b = rtcp_in_flight_[index];
  reader_->Read(b.data(), b.size());
  const int64_t choices = hostkit::CountersOf(*repair_sender_).fec_choices;
  repair_sender_->OnReceivedRtcp(b.data(), static_cast<int>(b.size()), now_us, 0);
  if (hostkit::CountersOf(*repair_sender_).fec_choices != choices) {
    hostkit::ApplyFecPlan(*repair_sender_, *media_sender_);
  }
  std::vector<hostkit::Datagram> rtx = hostkit::TakeResends(*repair_sender_, now_us);
  Transmit(rtx, now_us, true);
}

void Simulation::Dispatch(const Event& e) {
  switch (e.kind) {
    case EventKind::kArrival:
      Arrive(e.index, e.time_us);
      break;
    case EventKind::kDeadline:
      receiver_.CloseFrame(frame_ts_[e.index]);
      break;
    case EventKind::kRtcpTick:
      SendReceiverReport(e.time_us);
      // Rescheduling without this limit would keep the queue from ever running empty, and Drain
      // would not return.
      if (e.time_us + kRtcpIntervalUs <= end_us_) Schedule(EventKind::kRtcpTick, e.time_us + kRtcpIntervalUs, 0);
      break;
    case EventKind::kRtcpArrival:
      ReadRtcp(e.index, e.time_us);
      break;
    case EventKind::kSendFrame:
      // Keeps the specific message when SendFrame left one. Either way error_ is now set and Drain
      // stops.
      if (!SendFrame(e.index, e.time_us) && error_.empty()) error_ = "sending frame " + std::to_string(e.index) + " failed";
      break;
    case EventKind::kNackTick:
      PollNacks(e.time_us);
      if (e.time_us + kNackTickUs <= end_us_) Schedule(EventKind::kNackTick, e.time_us + kNackTickUs, 0);
      break;
  }
}

void Simulation::Drain() {
  while (!queue_.empty() && error_.empty()) {
    // Copied before the pop, because dispatching pushes new events into the same queue.
    const Event e = queue_.top();
    queue_.pop();
    Dispatch(e);
  }
}

bool Simulation::Run(SimResult& result, std::string& error) {
  if (!Open(error)) return false;
  if (stream_.units.empty()) {
    error = "the input holds no access unit";
    return false;
  }
  end_us_ = FrameSendUs(stream_.units.size() - 1, config_.fps) + static_cast<int64_t>(config_.latency_ms * 1000.0);
  Schedule(EventKind::kSendFrame, 0, 0);
  if (kRtcpIntervalUs <= end_us_) Schedule(EventKind::kRtcpTick, kRtcpIntervalUs, 0);
  if (config_.nack) Schedule(EventKind::kNackTick, kNackTickUs, 0);
  Drain();
  // A last report once everything has arrived, so the sender hears the end.
  if (error_.empty()) SendReceiverReport(end_us_ + 1);
  Drain();
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  Summarize(result);
  return true;
}

}  // namespace engine

std::string DescribeChannel(const SimConfig& c) {
  char buf[256];
  const hostkit::ChannelConfig& ch = c.channel;
  if (ch.burst > 0) {
    std::snprintf(buf, sizeof(buf), "Gilbert-Elliott loss %.2f %% (mean burst %g)", 100 * ch.loss, ch.burst);
  } else {
    std::snprintf(buf, sizeof(buf), "independent loss %.2f %%", 100 * ch.loss);
  }
  // Copies the first part out, since the same buffer is filled again next.
  std::string out = buf;
  std::snprintf(buf, sizeof(buf), ", delay %g ms, jitter %g ms, reorder %g, seed %llu, latency %g ms",
                ch.delay_ms, ch.jitter_ms, ch.reorder, static_cast<unsigned long long>(c.seed),
                c.latency_ms);
  return out + buf;
}

int EffectiveSpan(const SimConfig& config) {
  // A positive span was set by the user; otherwise it is derived from the frame interval, the
  // latency and the delay.
  if (config.fec_span > 0) return config.fec_span;
  return hostkit::AutoSpanFrames(1000.0 / config.fps, config.latency_ms, config.channel.delay_ms);
}

bool RunSimulation(const SimConfig& config, hostkit::InputStream& stream, SimResult& result,
                   std::string& error) {
  // A new object for each call, so queue, channels and counters start fresh for every run of a
  // sweep.
  engine::Simulation sim(config, stream);
  return sim.Run(result, error);
}

}  // namespace tevrtp_sim
