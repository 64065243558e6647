#include "repair_sender.h"

#include <algorithm>
#include <cstring>

#include "boundary_guard.h"
#include "repair_caps.h"
#include "repair_config.h"
#include "repair_stack.h"
#include "sized_record.h"
#include "repair_wire.h"
#include "report_builder.h"
#include "rtx_packet.h"

namespace {

using tevrtp::repair::Bytes;

// The plan as the host reads it.
void CopyPlan(const tevrtp::repair::FecChoice& c, tev_fec_plan_t* out) {
  tev_fec_plan_t p{};
  p.size = sizeof(p);
  p.k = c.k;
  p.m = c.m;
  p.span_frames = c.span;
  p.chosen_at_us = c.at_ms * 1000;
  p.loss_ppm = static_cast<uint32_t>(c.loss * 1e6 + 0.5);
  p.burst_milli = static_cast<uint32_t>(c.burst * 1e3 + 0.5);
  tevrtp::repair::CopySized(p, out);
}

}  // namespace

CTevRepairSender::CTevRepairSender(const tev_repair_sender_config_t& config)
    : config_(config),
      cname_(reinterpret_cast<const char*>(config.cname), config.cname_length),
      stack_(tevrtp::repair::MakeStack(config.rtcp_form)),
      reader_(*stack_, config.media_ssrc),
      history_(tevrtp::repair::kMaxHistoryPackets, static_cast<std::int64_t>(config.history_ms) * 1000),
      budget_(config.resend_share_percent) {
  counters_.size = sizeof(counters_);
  counters_.round_trip_us = -1;
  rtx_seq_ = static_cast<std::uint16_t>(config.rtx_ssrc ^ (config.rtx_ssrc >> 16));
  if (config.adaptive_fec != 0) {
    plan_ = std::make_unique<tevrtp::repair::AdaptivePlan>(tevrtp::repair::ChooserLimitsOf(config));
    counters_.fec_choices = plan_->made();
  }
}

CTevRepairSender::~CTevRepairSender() = default;

int CTevRepairSender::OnSentPacket(const unsigned char* data, int len, int64_t nowUs) {
  return tevrtp::GuardedCall("CTevRepairSender::OnSentPacket", -1, [&] {
    tevrtp::repair::RtpFields f;
    if (data == nullptr || len <= 0 || !tevrtp::repair::ReadRtpFields(data, static_cast<std::size_t>(len), f)) {
      return -1;
    }
    const std::size_t bytes = static_cast<std::size_t>(len);
    if (f.payload_type == tevrtp::repair::kXorPayloadType || f.payload_type == tevrtp::repair::kRsPayloadType) {
      counters_.fec_packets += 1;
      counters_.fec_bytes += len;
      return 0;
    }
    if (f.payload_type != config_.media_payload_type || f.ssrc != config_.media_ssrc) return 1;
    counters_.media_packets += 1;
    counters_.media_bytes += len;
    payload_octets_ += static_cast<std::uint32_t>(bytes - f.header);
    if (config_.nack != 0) {
      history_.Remember(data, bytes, f.seq, nowUs);
      budget_.Earn(bytes, history_.held_bytes());
    }
    return 0;
  });
}

// Numbers already waiting are not queued twice: a NACK repeated before it
// was answered asks for nothing new.
void CTevRepairSender::Queue(const std::vector<std::uint16_t>& seqs) {
  for (std::uint16_t seq : seqs) {
    counters_.requested += 1;
    if (pending_set_.count(seq) != 0) continue;
    if (pending_.size() >= tevrtp::repair::kMaxPendingResends) {
      counters_.refused_queue += 1;
      continue;
    }
    pending_.push_back(seq);
    pending_set_.insert(seq);
  }
}

int CTevRepairSender::OnReceivedRtcp(const unsigned char* data, int len, int64_t nowUs, uint64_t arrivalNtp) {
  return tevrtp::GuardedCall("CTevRepairSender::OnReceivedRtcp", -1, [&] {
    if (data == nullptr || len <= 0) return -1;
    std::vector<std::uint16_t> nacked;
    const std::size_t room = tevrtp::repair::kMaxPendingResends;
    const bool whole = reader_.Read(data, static_cast<std::size_t>(len), arrivalNtp, room, nacked);
    if (!whole) counters_.malformed_rtcp += 1;
    const tevrtp::repair::ReportSeen& seen = reader_.seen();
    counters_.reports_received = seen.reports;
    counters_.nacks_received = reader_.nacks_received();
    if (seen.round_trip_us >= 0) counters_.round_trip_us = static_cast<int32_t>(std::min<int64_t>(seen.round_trip_us, INT32_MAX));
    // Requests are answered only with nack on; without it they are counted.
    if (config_.nack != 0) {
      Queue(nacked);
    } else {
      counters_.requested += static_cast<int64_t>(nacked.size());
    }
    if (plan_ && plan_->AfterRtcp(seen, nowUs / 1000, counters_.media_packets)) counters_.fec_choices = plan_->made();
    return whole ? 0 : -1;
  });
}

// A honest receiver repeats a request only after a round trip without an
// answer; a repeat sooner than that was sent before the answer could
// arrive, and gets no second copy. The measured round trip is used once a
// report has echoed an SR.
std::int64_t CTevRepairSender::ResendGapUs() const {
  if (counters_.round_trip_us >= 0) return counters_.round_trip_us;
  return 2 * static_cast<std::int64_t>(config_.delay_ms) * 1000;
}

CTevRepairSender::Answer CTevRepairSender::TryResend(std::uint16_t seq, std::int64_t now_us, unsigned char* buf,
                                                     int* len) {
  tevrtp::repair::SendHistory::Entry* e = history_.Find(seq, now_us);
  if (e == nullptr) {
    counters_.refused_unknown += 1;
    return Answer::kRefused;
  }
  if (e->resends >= tevrtp::repair::kMaxResendsPerPacket || (e->resends > 0 && now_us - e->resent_us < ResendGapUs())) {
    counters_.refused_repeat += 1;
    return Answer::kRefused;
  }
  const std::size_t size = e->packet.size() + tevrtp::repair::kOsnBytes;
  if (static_cast<std::size_t>(*len) < size) {
    *len = static_cast<int>(size);
    return Answer::kNoRoom;
  }
  if (!budget_.Spend(size)) {
    counters_.refused_budget += 1;
    return Answer::kRefused;
  }
  const Bytes rtx = tevrtp::repair::BuildRtxPacket(e->packet, {config_.rtx_payload_type, rtx_seq_, config_.rtx_ssrc});
  std::memcpy(buf, rtx.data(), rtx.size());
  *len = static_cast<int>(rtx.size());
  rtx_seq_ = static_cast<std::uint16_t>(rtx_seq_ + 1);
  e->resends += 1;
  e->resent_us = now_us;
  counters_.resent += 1;
  counters_.resent_bytes += static_cast<int64_t>(rtx.size());
  return Answer::kSent;
}

int CTevRepairSender::PollRetransmission(int64_t nowUs, unsigned char* buf, int* len) {
  return tevrtp::GuardedCall("CTevRepairSender::PollRetransmission", -1, [&] {
    if (buf == nullptr || len == nullptr || *len <= 0) return -1;
    while (!pending_.empty()) {
      const std::uint16_t seq = pending_.front();
      const Answer a = TryResend(seq, nowUs, buf, len);
      if (a == Answer::kNoRoom) return -1;
      pending_.pop_front();
      pending_set_.erase(seq);
      if (a == Answer::kSent) return 1;
    }
    return 0;
  });
}

int CTevRepairSender::BuildSenderReport(int64_t nowUs, uint64_t ntp, uint32_t rtpTimestamp, unsigned char* buf,
                                        int* len) {
  (void)nowUs;
  return tevrtp::GuardedCall("CTevRepairSender::BuildSenderReport", -1, [&] {
    if (buf == nullptr || len == nullptr) return -1;
    if (*len < TEV_REPAIR_RTCP_CAPACITY) {
      *len = TEV_REPAIR_RTCP_CAPACITY;
      return -1;
    }
    const rtcp_sender_info_t info{static_cast<uint32_t>(ntp >> 32), static_cast<uint32_t>(ntp), rtpTimestamp,
                                  static_cast<uint32_t>(counters_.media_packets), payload_octets_};
    const Bytes sr = tevrtp::repair::BuildSenderReportCompound(*stack_, config_.media_ssrc, info, cname_);
    if (sr.empty()) return -1;
    std::memcpy(buf, sr.data(), sr.size());
    *len = static_cast<int>(sr.size());
    return 1;
  });
}

int CTevRepairSender::GetFecPlan(tev_fec_plan_t* plan) {
  if (plan == nullptr || plan->size < sizeof(uint32_t)) return -1;
  if (!plan_) return 1;
  CopyPlan(plan_->current(), plan);
  return 0;
}

int CTevRepairSender::GetFecChoice(int index, tev_fec_plan_t* plan) {
  if (plan == nullptr || plan->size < sizeof(uint32_t) || index < 0) return -1;
  if (!plan_ || static_cast<std::size_t>(index) >= plan_->choices().size()) return 1;
  CopyPlan(plan_->choices()[static_cast<std::size_t>(index)], plan);
  return 0;
}

int CTevRepairSender::GetCounters(tev_repair_sender_counters_t* counters) {
  if (counters == nullptr || counters->size < sizeof(uint32_t)) return -1;
  tevrtp::repair::CopySized(counters_, counters);
  return 0;
}
