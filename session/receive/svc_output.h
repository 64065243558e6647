// Small pieces shared by the SVC session's delivery and reassembly.
#ifndef TEVRTP_SESSION_SVC_OUTPUT_H
#define TEVRTP_SESSION_SVC_OUTPUT_H

#include <cstdint>

#include "svc_session.h"
#include "packet_bytes.h"
#include "tev_rtp_packet.h"

namespace tevrtp {

constexpr std::size_t kStartCodeBytes = sizeof(CMMRTPSession4SVC::START_CODE);

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SVC_OUTPUT_H
