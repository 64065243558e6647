// Small pieces shared by the SVC session's delivery and reassembly: reading
// the NAL unit header bytes of a stored packet.
#ifndef TEVRTP_SESSION_SVC_OUTPUT_H
#define TEVRTP_SESSION_SVC_OUTPUT_H

#include <cstdint>

#include "mmrtp_session_svc.h"
#include "packet_view.h"
#include "tev_rtp_packet.h"

namespace tevrtp {

constexpr std::uint8_t kNalTypeMask = 0x1F;
constexpr std::size_t kStartCodeBytes = sizeof(CMMRTPSession4SVC::START_CODE);

// RFC 6184 section 1.3: the NAL unit type is the low five bits of the
// first payload byte. False for an empty payload, which has no NAL header.
inline bool ReadNalType(CTevRtpPacket& packet, std::uint8_t* type) {
  std::uint8_t first = 0;
  if (!PayloadBytes(packet).U8(0, &first)) return false;
  *type = first & kNalTypeMask;
  return true;
}

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SVC_OUTPUT_H
