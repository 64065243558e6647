// Datagrams for the flood tests, built byte by byte: RFC 3550 fixed header
// (V = 2, no CSRC, no extension) in front of a payload.
#ifndef TEVRTP_TESTS_ROBUSTNESS_FLOOD_DATAGRAMS_H
#define TEVRTP_TESTS_ROBUSTNESS_FLOOD_DATAGRAMS_H

#include <cstdint>
#include <vector>

#include "stream_harness.h"

namespace tevrtp_robust {

constexpr uint8_t kFloodMediaPt = 98;

inline Bytes RtpDatagram(uint16_t seq, uint32_t ts, const Bytes& payload, uint8_t pt = kFloodMediaPt,
                         bool marker = false) {
  Bytes d = {0x80, static_cast<uint8_t>((marker ? 0x80 : 0) | pt), static_cast<uint8_t>(seq >> 8),
             static_cast<uint8_t>(seq), static_cast<uint8_t>(ts >> 24), static_cast<uint8_t>(ts >> 16),
             static_cast<uint8_t>(ts >> 8), static_cast<uint8_t>(ts), 0x11, 0x22, 0x33, 0x44};
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

// RFC 6184 section 5.8: FU indicator (NRI of 0x65, type 28), FU header.
inline Bytes FuAPayload(bool start, bool end, const Bytes& fragment) {
  Bytes p = {0x7C, static_cast<uint8_t>((start ? 0x80 : 0) | (end ? 0x40 : 0) | 0x05)};
  p.insert(p.end(), fragment.begin(), fragment.end());
  return p;
}

}  // namespace tevrtp_robust

#endif  // TEVRTP_TESTS_ROBUSTNESS_FLOOD_DATAGRAMS_H
