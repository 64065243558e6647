#include "rtcp_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace hostkit {
namespace {

constexpr uint8_t kRtcpSr = 200;
constexpr uint8_t kRtcpRr = 201;
constexpr uint8_t kRtcpSdes = 202;
constexpr uint8_t kSdesCname = 1;
// Seconds from the NTP era (1900) to the Unix epoch.
constexpr uint64_t kNtpUnixOffset = 2208988800u;

}  // namespace

// On failure out keeps its old value, and on success error is left as it was.
bool ParseRtcpForm(const std::string& text, const std::string& option, RtcpForm& out, std::string& error) {
  if (text == "documented" || text == "rfc3550") {
    out = text == "documented" ? RtcpForm::kDocumented : RtcpForm::kRfc3550;
    return true;
  }
  error = "--" + option + " must be documented or rfc3550, got '" + text + "'";
  return false;
}

const char* RtcpFormName(RtcpForm form) { return form == RtcpForm::kDocumented ? "documented" : "rfc3550"; }

ITevRTCPStack* CreateRtcpStack(RtcpForm form) {
  ITevRTCPStack* stack = nullptr;
  if (form == RtcpForm::kDocumented) {
    CreateTevRTCPStack(&stack);
  } else {
    CreateTevRTCPStackRfc3550(&stack);
  }
  return stack;
}

uint64_t NtpNow() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
  const uint64_t seconds = static_cast<uint64_t>(us / 1000000) + kNtpUnixOffset;
  // Converts microseconds to units of 1/2^32 s. Shifting before dividing keeps the precision, and
  // a value below 1000000 still fits in 64 bits after the shift. Half a second, 500000, becomes
  // 0x80000000.
  const uint64_t fraction = (static_cast<uint64_t>(us % 1000000) << 32) / 1000000u;
  return (seconds << 32) | fraction;
}

bool IsWellFormedCompound(ITevRTCPStack* stack, const uint8_t* data, size_t len) {
  struct Ignore : ITevRTCPPacketSink {
    int OnRTCPPacket(const unsigned char*, int) override { return 0; }
  } ignore;
  return stack != nullptr && data != nullptr && len > 0 && len <= 0xFFFFFF &&
         stack->SplitCompoundPacket(&ignore, data, static_cast<int>(len)) == 0;
}

bool SenderReportReader::Read(const uint8_t* data, size_t len, uint64_t arrival_ntp) {
  if (stack_ == nullptr || data == nullptr || len == 0 || len > 0xFFFFFF) return false;
  // Must be set before the split, because ReadReport runs inside it and reads this field. An
  // arrival_ntp of 0 turns the round trip off.
  arrival_ = NtpShort(arrival_ntp);
  const int rc = stack_->SplitCompoundPacket(this, data, static_cast<int>(len));
  // Shares its counter with the packet-level failures below, so it counts failures, not datagrams:
  // one input can add more than one.
  if (rc != 0) malformed_ += 1;
  return rc == 0;
}

int SenderReportReader::OnRTCPPacket(const unsigned char* packet, int len) {
  if (!stack_->IsValidPacket(packet, len)) {
    malformed_ += 1;
    return 0;
  }
  const uint8_t type = stack_->GetPacketType(packet, len);
  // An SR can carry report blocks as well, so both types go through the same path.
  if (type == kRtcpRr || type == kRtcpSr) ReadReport(packet, len);
  if (type == kRtcpSdes) ReadSdes(packet, len);
  return 0;
}

void SenderReportReader::ReadReport(const unsigned char* packet, int len) {
  // The RTCP count field has five bits, so 31 blocks are the most one packet can hold.
  rtcp_report_block_t blocks[31];
  int count = 31;
  if (stack_->GetReportBlocks(packet, len, blocks, &count) != 0) {
    malformed_ += 1;
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Blocks about other sources are skipped, so the figures describe one stream; where several
    // match, the last one sets the current values.
    if (blocks[i].ssrc != ssrc_) continue;
    figures_.reports_received = figures_.reports_received.value_or(0) + 1;
    figures_.fraction_lost = blocks[i].fraction_lost / 256.0;
    // Relies on the fraction stored just above; a wire value of 64 gives 0.25.
    figures_.max_fraction_lost = std::max(figures_.max_fraction_lost.value_or(0.0), *figures_.fraction_lost);
    // A 24-bit two's-complement count.
    int32_t lost = static_cast<int32_t>(blocks[i].cumulative_lost);
    // Bit 23 is the sign: 0xFFFFFE becomes -2. Duplicates can push the received count above the
    // expected one, and such a negative loss is then stored as 0.
    if (lost & 0x800000) lost -= 0x1000000;
    figures_.cumulative_lost = lost < 0 ? 0 : lost;
    figures_.highest_seq = blocks[i].highest_seq;
    figures_.jitter = blocks[i].jitter;
    // RFC 3550 6.4.1: the round trip is the arrival time less LSR and DLSR,
    // all in 1/65536 s; a block that echoes no SR carries LSR 0.
    if (blocks[i].lsr != 0 && arrival_ != 0) {
      // Unsigned subtraction survives a wrap of the 32-bit clock, and the cast exposes a negative
      // result, which is ignored so that the previous round trip stays. Arrival 0x30000, LSR
      // 0x10000 and DLSR 0x18000 leave 0x8000, which is 500 ms.
      const int32_t rtt = static_cast<int32_t>(arrival_ - blocks[i].lsr - blocks[i].dlsr);
      if (rtt >= 0) figures_.round_trip_ms = rtt * 1000.0 / 65536.0;
    }
  }
}

void SenderReportReader::ReadSdes(const unsigned char* packet, int len) {
  rtcp_sdes_chunk_t chunks[4];
  int count = 4;
  if (stack_->GetSDESChunks(packet, len, chunks, &count) != 0) {
    malformed_ += 1;
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (chunks[i].type == kSdesCname) {
      // Copies by the stated length, so the text needs no terminator. With several CNAME items the
      // last one wins.
      figures_.cname.assign(reinterpret_cast<const char*>(chunks[i].text), chunks[i].length);
    }
  }
}

}  // namespace hostkit
