#include "repair_receiver.h"

#include <cstring>

#include "boundary_guard.h"
#include "fec_coverage.h"
#include "repair_config.h"
#include "repair_stack.h"
#include "report_builder.h"
#include "rtx_packet.h"
#include "sized_record.h"

namespace {

using tevrtp::repair::Bytes;

// Arrival on the media clock, for the jitter estimate (A.8).
uint32_t ArrivalTicks(std::int64_t now_us, uint32_t clock_rate) {
  return static_cast<uint32_t>(now_us * static_cast<std::int64_t>(clock_rate) / 1000000);
}

}  // namespace

CTevRepairReceiver::CTevRepairReceiver(const tev_repair_receiver_config_t& config)
    : config_(config),
      cname_(reinterpret_cast<const char*>(config.cname), config.cname_length),
      stack_(tevrtp::repair::MakeStack(config.rtcp_form)),
      tracker_(tevrtp::repair::NackTimingOf(config)),
      deadlines_(config.frame_wait_ms) {
  counters_.size = sizeof(counters_);
}

CTevRepairReceiver::~CTevRepairReceiver() = default;

void CTevRepairReceiver::OnMedia(const tevrtp::repair::RtpFields& f, std::int64_t now_us) {
  if (!locked_) {
    locked_ = true;
    counters_.media_ssrc = f.ssrc;
  }
  if (f.ssrc != counters_.media_ssrc) return;
  const std::int64_t now_ms = now_us / 1000;
  const std::int64_t deadline_ms = deadlines_.OnPacket(f.timestamp, now_ms);
  counters_.media_received += 1;
  stats_.OnPacket(f.seq, f.timestamp, ArrivalTicks(now_us, config_.clock_rate));
  loss_runs_.OnPacket(f.seq);
  if (config_.nack != 0) tracker_.OnMedia(f.seq, now_ms, deadline_ms);
}

int CTevRepairReceiver::Deliver(const Bytes& packet, unsigned char* buf, int* len) {
  if (static_cast<std::size_t>(*len) < packet.size()) {
    *len = static_cast<int>(packet.size());
    return -1;
  }
  std::memcpy(buf, packet.data(), packet.size());
  *len = static_cast<int>(packet.size());
  return 1;
}

// The resent copy stands for the original but tells nothing about the
// channel: it stays out of the statistics and the loss runs.
int CTevRepairReceiver::OnRtx(const unsigned char* data, int len, std::int64_t now_us, unsigned char* buf,
                              int* buf_len) {
  Bytes original;
  if (!locked_ || buf == nullptr || buf_len == nullptr || *buf_len <= 0 ||
      !tevrtp::repair::UnwrapRtxPacket(data, static_cast<std::size_t>(len), config_.media_payload_type,
                                       counters_.media_ssrc, original)) {
    return -1;
  }
  if (Deliver(original, buf, buf_len) != 1) return -1;
  tevrtp::repair::RtpFields f;
  tevrtp::repair::ReadRtpFields(original.data(), original.size(), f);
  const std::int64_t now_ms = now_us / 1000;
  const std::int64_t deadline_ms = deadlines_.DeadlineOf(f.timestamp);
  counters_.rtx_received += 1;
  if (deadline_ms >= 0 && now_ms <= deadline_ms) {
    counters_.recovered += 1;
  } else {
    counters_.too_late += 1;
  }
  deadlines_.OnPacket(f.timestamp, now_ms);
  tracker_.Forget(f.seq);
  return 1;
}

int CTevRepairReceiver::OnReceivedPacket(const unsigned char* data, int len, int64_t nowUs, unsigned char* buf,
                                         int* bufLen) {
  return tevrtp::GuardedCall("CTevRepairReceiver::OnReceivedPacket", -1, [&] {
    tevrtp::repair::RtpFields f;
    if (data == nullptr || len <= 0 || !tevrtp::repair::ReadRtpFields(data, static_cast<std::size_t>(len), f)) {
      return -1;
    }
    if (f.payload_type == config_.media_payload_type) {
      OnMedia(f, nowUs);
      return 0;
    }
    if (f.payload_type == config_.rtx_payload_type) return OnRtx(data, len, nowUs, buf, bufLen);
    tevrtp::repair::FecCoverage c;
    if (tevrtp::repair::ReadFecCoverage(data, static_cast<std::size_t>(len), c)) {
      counters_.fec_received += 1;
      if (config_.nack != 0) tracker_.OnFec(f.seq, c.base, c.count, c.parity, nowUs / 1000);
    }
    return 0;
  });
}

int CTevRepairReceiver::OnReceivedRtcp(const unsigned char* data, int len, int64_t nowUs) {
  return tevrtp::GuardedCall("CTevRepairReceiver::OnReceivedRtcp", -1, [&] {
    if (data == nullptr || len <= 0) return -1;
    return sr_.Read(*stack_, data, static_cast<std::size_t>(len), nowUs);
  });
}

Bytes CTevRepairReceiver::MakeReport(std::int64_t now_us) {
  const tevrtp::repair::ReportFigures f = stats_.MakeReport();
  rtcp_report_block_t block{};
  block.ssrc = counters_.media_ssrc;
  block.fraction_lost = f.fraction_lost;
  block.cumulative_lost = static_cast<uint32_t>(f.cumulative_lost) & 0xFFFFFF;
  block.highest_seq = f.extended_highest;
  block.jitter = f.jitter;
  sr_.Fill(now_us, block);
  const Bytes app = tevrtp::repair::BuildLossRunsApp(*stack_, config_.own_ssrc, loss_runs_.Take());
  return tevrtp::repair::BuildReceptionReport(*stack_, config_.own_ssrc, block, cname_, {app});
}

int CTevRepairReceiver::BuildReport(int64_t nowUs, unsigned char* buf, int* len) {
  return tevrtp::GuardedCall("CTevRepairReceiver::BuildReport", -1, [&] {
    if (buf == nullptr || len == nullptr) return -1;
    if (*len < TEV_REPAIR_RTCP_CAPACITY) {
      *len = TEV_REPAIR_RTCP_CAPACITY;
      return -1;
    }
    if (!locked_) return 0;
    const Bytes report = MakeReport(nowUs);
    if (report.empty()) return -1;
    counters_.reports_sent += 1;
    return Deliver(report, buf, len);
  });
}

int CTevRepairReceiver::PollRtcp(int64_t nowUs, unsigned char* buf, int* len) {
  return tevrtp::GuardedCall("CTevRepairReceiver::PollRtcp", -1, [&] {
    if (buf == nullptr || len == nullptr) return -1;
    if (*len < TEV_REPAIR_RTCP_CAPACITY) {
      *len = TEV_REPAIR_RTCP_CAPACITY;
      return -1;
    }
    if (!locked_) return 0;
    if (config_.nack != 0) {
      const std::vector<std::uint16_t> due = tracker_.Due(nowUs / 1000);
      counters_.requested = tracker_.requested();
      counters_.abandoned = tracker_.abandoned();
      const Bytes nack =
          tevrtp::repair::BuildNackCompound(*stack_, config_.own_ssrc, counters_.media_ssrc, due, cname_);
      if (!nack.empty()) {
        counters_.nacks_sent += 1;
        return Deliver(nack, buf, len);
      }
    }
    if (config_.report_interval_ms == 0) return 0;
    if (next_report_us_ < 0) next_report_us_ = nowUs + static_cast<std::int64_t>(config_.report_interval_ms) * 1000;
    if (nowUs < next_report_us_) return 0;
    next_report_us_ = nowUs + static_cast<std::int64_t>(config_.report_interval_ms) * 1000;
    const Bytes report = MakeReport(nowUs);
    if (report.empty()) return 0;
    counters_.reports_sent += 1;
    return Deliver(report, buf, len);
  });
}

int CTevRepairReceiver::GetCounters(tev_repair_receiver_counters_t* counters) {
  if (counters == nullptr || counters->size < sizeof(uint32_t)) return -1;
  tev_repair_receiver_counters_t c = counters_;
  c.requested = tracker_.requested();
  c.abandoned = tracker_.abandoned();
  c.expected = stats_.expected();
  c.lost = stats_.lost();
  c.jitter = stats_.jitter();
  c.extended_highest = stats_.extended_highest();
  tevrtp::repair::CopySized(c, counters);
  return 0;
}
