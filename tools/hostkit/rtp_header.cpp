#include "rtp_header.h"

#include "wire_bytes.h"

namespace hostkit {

size_t RtpHeaderSize(const uint8_t* packet, size_t len) {
  if (packet == nullptr || len < 12) return 0;
  size_t header = 12 + 4 * static_cast<size_t>(packet[0] & 0x0F);
  if (header > len) return 0;
  if ((packet[0] & 0x10) != 0) {
    if (len - header < 4) return 0;
    const size_t words = Read16(packet + header + 2);
    if (len - header - 4 < 4 * words) return 0;
    header += 4 + 4 * words;
  }
  return header;
}

}  // namespace hostkit
