// Big-endian fields of RTP and RTCP headers as the host programs read and
// write them. The caller has checked that the bytes are there.
#ifndef TEVRTP_HOSTKIT_WIRE_BYTES_H
#define TEVRTP_HOSTKIT_WIRE_BYTES_H

#include <cstdint>

namespace hostkit {

inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

inline void Write32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_WIRE_BYTES_H
