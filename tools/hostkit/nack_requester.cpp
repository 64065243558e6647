#include "nack_requester.h"

#include "rtcp_feedback.h"
#include "rtx_packet.h"
#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr unsigned kXorPayloadType = 110;
constexpr unsigned kRsPayloadType = 111;
constexpr size_t kRsHeaderEnd = 20;   // 12-byte RTP header + 8-byte RS header
constexpr size_t kXorHeaderEnd = 24;  // 12-byte RTP header + 12-byte FEC header

// The XOR mask names packets SN base + i for bit 0x800000 >> i; the sender
// selects a run from the base, so the highest bit set bounds the group.
int XorCount(uint32_t mask) {
  for (int i = 23; i >= 0; --i) {
    if (mask & (0x800000u >> i)) return i + 1;
  }
  return 0;
}

}  // namespace

bool ReadFecCoverage(const uint8_t* data, size_t len, FecCoverage& out) {
  if (data == nullptr || len < 12) return false;
  const unsigned pt = data[1] & 0x7F;
  if (pt == kRsPayloadType) {
    // The RS header sits after the RTP header, which the sender keeps plain.
    const size_t header = RtpHeaderSize(data, len);
    if (header == 0 || len - header < kRsHeaderEnd - 12) return false;
    out = FecCoverage{Read16(data + header), data[header + 6], data[header + 5]};
    return out.count > 0 && out.parity > 0;
  }
  if (pt == kXorPayloadType && len >= kXorHeaderEnd) {
    const uint32_t mask = static_cast<uint32_t>(data[17]) << 16 | static_cast<uint32_t>(data[18]) << 8 | data[19];
    out = FecCoverage{Read16(data + 12), XorCount(mask), 1};
    return out.count > 0;
  }
  return false;
}

void NackRequester::OnDatagram(const uint8_t* data, size_t len, int64_t now_ms, int64_t deadline_ms) {
  if (data == nullptr || len < 12) return;
  const unsigned pt = data[1] & 0x7F;
  if (pt == kMediaPayloadType) {
    tracker_.OnMedia(Read16(data + 2), now_ms, deadline_ms);
    return;
  }
  FecCoverage c;
  if (ReadFecCoverage(data, len, c)) tracker_.OnFec(Read16(data + 2), c.base, c.count, c.parity, now_ms);
}

Bytes NackRequester::Poll(int64_t now_ms, uint32_t media_ssrc) {
  const std::vector<uint16_t> due = tracker_.Due(now_ms);
  if (due.empty()) return Bytes();
  Bytes nack = BuildNackCompound(stack_, own_ssrc_, media_ssrc, due, cname_);
  if (!nack.empty()) nacks_sent_ += 1;
  return nack;
}

}  // namespace hostkit
