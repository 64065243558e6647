#include "repair_wire.h"

namespace tevrtp {
namespace repair {

std::size_t RtpHeaderSize(const std::uint8_t* packet, std::size_t len) {
  if (packet == nullptr || len < kRtpFixedHeader || (packet[0] >> 6) != 2) return 0;
  std::size_t header = kRtpFixedHeader + 4 * static_cast<std::size_t>(packet[0] & 0x0F);
  if (header > len) return 0;
  if ((packet[0] & 0x10) != 0) {
    if (len - header < 4) return 0;
    const std::size_t words = Read16(packet + header + 2);
    if (len - header - 4 < 4 * words) return 0;
    header += 4 + 4 * words;
  }
  return header;
}

bool ReadRtpFields(const std::uint8_t* packet, std::size_t len, RtpFields& out) {
  const std::size_t header = RtpHeaderSize(packet, len);
  if (header == 0) return false;
  out.payload_type = packet[1] & 0x7F;
  out.marker = (packet[1] & 0x80) != 0;
  out.seq = Read16(packet + 2);
  out.timestamp = Read32(packet + 4);
  out.ssrc = Read32(packet + 8);
  out.header = header;
  return true;
}

}  // namespace repair
}  // namespace tevrtp
