// The few RTP fields the repair loop reads and writes, always within the
// bounds the caller gives: a datagram from the network is checked for a
// whole header before any field behind it is read.
#ifndef TEVRTP_REPAIR_REPAIR_WIRE_H
#define TEVRTP_REPAIR_REPAIR_WIRE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "network_order.h"

namespace tevrtp {
namespace repair {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kXorPayloadType = 110;
constexpr std::uint8_t kRsPayloadType = 111;

// Bytes of the RTP header (fixed part, CSRC list, header extension) at the
// start of packet; 0 when len does not hold a whole version-2 header. The
// extension's length counts in full here: where the session's 16-bit rule
// would wrap it, no datagram holds the header and the loop leaves it alone.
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
