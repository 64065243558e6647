// The SDP description (RFC 4566, RFC 6184 section 8) of what tevrtp-send
// sends, for players that take a stream from a file (ffplay, ffmpeg).
#ifndef TEVRTP_HOSTKIT_SDP_H
#define TEVRTP_HOSTKIT_SDP_H

#include <cstdint>
#include <string>
#include <vector>

#include "annexb.h"

namespace hostkit {

// Payload type 98, H264/90000, packetization-mode=1, with profile-level-id
// and sprop-parameter-sets from the first SPS and PPS of nals when present.
std::string MakeSdp(const std::string& address, uint16_t port, const std::vector<Bytes>& nals);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SDP_H
