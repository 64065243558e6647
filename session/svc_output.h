// Small pieces shared by the SVC session's delivery and reassembly: reading
// the NAL unit header bytes of a stored packet.
#ifndef TEVRTP_SESSION_SVC_OUTPUT_H
#define TEVRTP_SESSION_SVC_OUTPUT_H

#include <cstdint>

#include "h264_payload_headers.h"
#include "mmrtp_session_svc.h"
#include "packet_bytes.h"
#include "tev_rtp_packet.h"

namespace tevrtp {

constexpr std::size_t kStartCodeBytes = sizeof(CMMRTPSession4SVC::START_CODE);

// The NAL unit type of the first payload byte. False for an empty payload,
// which has no NAL header.
inline bool ReadNalType(CTevRtpPacket& packet, std::uint8_t* type) {
  std::uint8_t first = 0;
  if (!PayloadContent(packet).U8(0, &first)) return false;
  *type = h264::NalType(first);
  return true;
}

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SVC_OUTPUT_H
