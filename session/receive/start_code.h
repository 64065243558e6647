// The length of the start code in front of every NAL unit the SVC session
// delivers, shared by its delivery and its reassembly.
#ifndef TEVRTP_SESSION_START_CODE_H
#define TEVRTP_SESSION_START_CODE_H

#include <cstdint>

#include "svc_session.h"
#include "packet_bytes.h"
#include "tev_rtp_packet.h"

namespace tevrtp {

constexpr std::size_t kStartCodeBytes = sizeof(CMMRTPSession4SVC::START_CODE);

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_START_CODE_H
