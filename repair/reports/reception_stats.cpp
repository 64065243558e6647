#include "reception_stats.h"

namespace tevrtp {
namespace repair {
namespace {

constexpr uint32_t kSeqMod = 1u << 16;
constexpr uint16_t kMaxDropout = 3000;
constexpr uint16_t kMaxMisorder = 100;

}  // namespace

void ReceiverStats::Init(uint16_t seq) {
  base_seq_ = seq;
  max_seq_ = seq;
  bad_seq_ = kSeqMod + 1;  // so seq == bad_seq is false
  cycles_ = 0;
  received_ = 0;
  received_prior_ = 0;
  expected_prior_ = 0;
}

// RFC 3550 A.1 update_seq, without the probation of a new source: the
// receiver locks on to its one media source at its first packet. True when the packet counts.
bool ReceiverStats::UpdateSeq(uint16_t seq) {
  const uint16_t udelta = static_cast<uint16_t>(seq - max_seq_);
  if (udelta < kMaxDropout) {
    if (seq < max_seq_) cycles_ += kSeqMod;  // wrapped
    max_seq_ = seq;
  } else if (udelta <= kSeqMod - kMaxMisorder) {
    // A very large jump: the source restarted, unless it is not confirmed
    // by the next packet.
    if (seq == bad_seq_) {
      Init(seq);
    } else {
      bad_seq_ = (static_cast<uint32_t>(seq) + 1) & (kSeqMod - 1);
      return false;
    }
  }
  // else: a duplicate or a reordered packet, counted.
  received_ += 1;
  return true;
}

void ReceiverStats::OnPacket(uint16_t seq, uint32_t rtp_timestamp, uint32_t arrival_ts) {
  if (!started_) {
    Init(seq);
    started_ = true;
    received_ = 1;
  } else if (!UpdateSeq(seq)) {
    return;
  }
  // A.8: J += (|D| - J) / 16 with D the change of relative transit time.
  const int32_t transit = static_cast<int32_t>(arrival_ts - rtp_timestamp);
  if (have_transit_) {
    // The change is taken modulo 2^32, as the clocks wrap; timestamps a
    // peer sets at will may be half the range apart, whose size needs 64 bits.
    int64_t d = static_cast<int32_t>(static_cast<uint32_t>(transit) - static_cast<uint32_t>(transit_));
    if (d < 0) d = -d;
    jitter_ += (static_cast<double>(d) - jitter_) / 16.0;
  }
  transit_ = transit;
  have_transit_ = true;
}

uint32_t ReceiverStats::expected() const {
  if (!started_) return 0;
  const uint32_t extended_max = cycles_ + max_seq_;
  return extended_max - base_seq_ + 1;
}

ReportFigures ReceiverStats::MakeReport() {
  ReportFigures r;
  if (!started_) return r;
  const uint32_t expected_now = expected();
  int64_t lost = static_cast<int64_t>(expected_now) - received_;
  // 24-bit signed field: clamp rather than wrap.
  if (lost > 0x7FFFFF) lost = 0x7FFFFF;
  if (lost < -0x800000) lost = -0x800000;
  r.cumulative_lost = static_cast<int32_t>(lost);
  const uint32_t expected_interval = expected_now - expected_prior_;
  const uint32_t received_interval = received_ - received_prior_;
  expected_prior_ = expected_now;
  received_prior_ = received_;
  const int64_t lost_interval =
      static_cast<int64_t>(expected_interval) - static_cast<int64_t>(received_interval);
  if (expected_interval != 0 && lost_interval > 0) {
    // Everything lost would read 256; the 8-bit field tops out at 255.
    const int64_t fraction = (lost_interval << 8) / expected_interval;
    r.fraction_lost = static_cast<uint8_t>(fraction > 255 ? 255 : fraction);
  }
  r.extended_highest = cycles_ + max_seq_;
  r.jitter = static_cast<uint32_t>(jitter_);
  return r;
}

}  // namespace repair
}  // namespace tevrtp
