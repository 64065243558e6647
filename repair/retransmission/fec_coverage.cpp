#include "fec_coverage.h"

#include "repair_wire.h"

namespace tevrtp {
namespace repair {
namespace {

constexpr std::size_t kRsHeaderBytes = 8;
constexpr std::size_t kXorHeaderEnd = 24;  // 12-byte RTP header + 12-byte FEC header

// The XOR mask names packets SN base + i for bit 0x800000 >> i; the sender
// selects a run from the base, so the highest bit set bounds the group.
int XorCount(std::uint32_t mask) {
  for (int i = 23; i >= 0; --i) {
    if (mask & (0x800000u >> i)) return i + 1;
  }
  return 0;
}

}  // namespace

bool ReadFecCoverage(const std::uint8_t* data, std::size_t len, FecCoverage& out) {
  if (data == nullptr || len < kRtpFixedHeader) return false;
  const unsigned pt = data[1] & 0x7F;
  if (pt == kRsPayloadType) {
    // The RS header sits after the RTP header, which the sender keeps plain.
    const std::size_t header = RtpHeaderSize(data, len);
    if (header == 0 || len - header < kRsHeaderBytes) return false;
    const FecCoverage c{Read16(data + header), data[header + 6], data[header + 5]};
    if (c.count <= 0 || c.parity <= 0) return false;
    out = c;
    return true;
  }
  if (pt == kXorPayloadType && len >= kXorHeaderEnd) {
    const std::uint32_t mask =
        static_cast<std::uint32_t>(data[17]) << 16 | static_cast<std::uint32_t>(data[18]) << 8 | data[19];
    const FecCoverage c{Read16(data + 12), XorCount(mask), 1};
    if (c.count <= 0) return false;
    out = c;
    return true;
  }
  return false;
}

}  // namespace repair
}  // namespace tevrtp
