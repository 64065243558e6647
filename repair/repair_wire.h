// The few RTP fields the repair loop reads and writes, always within the
// bounds the caller gives: a datagram from the network is checked for a
// whole header before any field behind it is read.
#ifndef TEVRTP_REPAIR_REPAIR_WIRE_H
#define TEVRTP_REPAIR_REPAIR_WIRE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tevrtp {
namespace repair {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRtpFixedHeader = 12;
constexpr std::uint8_t kXorPayloadType = 110;
constexpr std::uint8_t kRsPayloadType = 111;

inline std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void Write16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void Write32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Bytes of the RTP header (fixed part, CSRC list, header extension) at the
// start of packet; 0 when len does not hold a whole version-2 header.
std::size_t RtpHeaderSize(const std::uint8_t* packet, std::size_t len);

// The fixed-header fields of a datagram that holds a whole RTP header.
struct RtpFields {
  std::uint8_t payload_type = 0;
  bool marker = false;
  std::uint16_t seq = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
  std::size_t header = 0;  // RtpHeaderSize
};
bool ReadRtpFields(const std::uint8_t* packet, std::size_t len, RtpFields& out);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_REPAIR_WIRE_H
