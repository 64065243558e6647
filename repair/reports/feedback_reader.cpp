#include "feedback_reader.h"

#include <algorithm>

#include "nack_fci.h"
#include "repair_caps.h"

namespace tevrtp {
namespace repair {
namespace {

constexpr std::uint8_t kRtcpSr = 200;
constexpr std::uint8_t kRtcpRr = 201;
constexpr std::uint8_t kRtcpApp = 204;
constexpr std::uint8_t kRtcpRtpfb = 205;
constexpr int kMaxBlocks = 31;

}  // namespace

bool FeedbackReader::Read(const std::uint8_t* data, std::size_t len, std::uint64_t arrival_ntp,
                          std::size_t max_nacked, std::vector<std::uint16_t>& nacked) {
  if (data == nullptr || len == 0 || len > 0xFFFFFF) return false;
  arrival_ = static_cast<std::uint32_t>(arrival_ntp >> 16);
  max_nacked_ = max_nacked;
  nacked_ = &nacked;
  const int rc = stack_.SplitCompoundPacket(this, data, static_cast<int>(len));
  nacked_ = nullptr;
  return rc == 0;
}

int FeedbackReader::OnRTCPPacket(const unsigned char* packet, int len) {
  if (!stack_.IsValidPacket(packet, len)) return 0;
  const std::uint8_t type = stack_.GetPacketType(packet, len);
  if (type == kRtcpRr || type == kRtcpSr) ReadReport(packet, len);
  if (type == kRtcpRtpfb) ReadNack(packet, len);
  LossRuns runs;
  if (type == kRtcpApp && ReadLossRunsApp(stack_, packet, len, runs)) {
    seen_.loss_runs = runs;
    seen_.has_loss_runs = true;
  }
  return 0;
}

void FeedbackReader::ReadReport(const unsigned char* packet, int len) {
  rtcp_report_block_t blocks[kMaxBlocks];
  int count = kMaxBlocks;
  if (stack_.GetReportBlocks(packet, len, blocks, &count) != 0) return;
  for (int i = 0; i < count; ++i) {
    const rtcp_report_block_t& b = blocks[i];
    if (b.ssrc != ssrc_) continue;
    seen_.reports += 1;
    seen_.fraction_lost = b.fraction_lost / 256.0;
    // A 24-bit two's-complement count.
    std::int32_t lost = static_cast<std::int32_t>(b.cumulative_lost);
    if (lost & 0x800000) lost -= 0x1000000;
    seen_.cumulative_lost = lost < 0 ? 0 : lost;
    seen_.highest_seq = b.highest_seq;
    seen_.jitter = b.jitter;
    // The round trip is the arrival less LSR and DLSR, all in 1/65536 s; a
    // block that echoes no SR carries LSR 0.
    if (b.lsr != 0 && arrival_ != 0) {
      const std::int32_t rtt = static_cast<std::int32_t>(arrival_ - b.lsr - b.dlsr);
      if (rtt >= 0) seen_.round_trip_us = static_cast<std::int64_t>(rtt) * 1000000 / 65536;
    }
  }
}

void FeedbackReader::ReadNack(const unsigned char* packet, int len) {
  std::uint32_t sender = 0, media = 0;
  const unsigned char* fci = nullptr;
  int fci_len = 0;
  if (stack_.GetRTPFBFormat(packet, len) != kGenericNackFmt || len < 12 ||
      stack_.GetFBSSRCs(packet, len, &sender, &media) != 0 || media != ssrc_ ||
      stack_.GetFBControlInfo(packet, len, &fci, &fci_len) != 0 || fci_len <= 0 || nacked_ == nullptr) {
    return;
  }
  nacks_received_ += 1;
  const std::size_t room = max_nacked_ > nacked_->size() ? max_nacked_ - nacked_->size() : 0;
  // One entry names at most 17 numbers; what lies beyond the room is only counted.
  const std::size_t named = static_cast<std::size_t>(fci_len) / kNackEntryBytes * 17;
  const std::vector<std::uint16_t> seqs = UnpackGenericNack(fci, static_cast<std::size_t>(fci_len), room);
  nacked_->insert(nacked_->end(), seqs.begin(), seqs.end());
  if (seqs.size() >= room && named > seqs.size()) nacked_dropped_ += 1;
}

}  // namespace repair
}  // namespace tevrtp
