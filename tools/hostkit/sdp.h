// The SDP description (RFC 4566, RFC 6184 section 8, RFC 7798 section 7)
// of what tevrtp-send sends, for players that take a stream from a file (ffplay, ffmpeg).
#ifndef TEVRTP_HOSTKIT_SDP_H
#define TEVRTP_HOSTKIT_SDP_H

#include <cstdint>
#include <string>
#include <vector>

#include "annexb.h"
#include "video_codec.h"

namespace hostkit {

// Payload type 98, H264/90000, packetization-mode=1, with profile-level-id
// and sprop-parameter-sets from the first SPS and PPS of nals when present.
// With a crypto attribute (RFC 4568: "1 AES_CM_128_HMAC_SHA1_80 inline:...")
// the media line says RTP/SAVP and carries it as a=crypto; such a file
// holds the key and is as secret as the key file. With retransmission the
// media line adds the RTX payload type 99 (RFC 4588 section 8.6:
// rtx/90000, apt=98) and the H.264 payload type takes generic NACKs
// (RFC 4585 section 4.2: a=rtcp-fb:98 nack).
//
// For H.265: H265/90000, with sprop-vps, sprop-sps and sprop-pps from the
// first VPS, SPS and PPS of nals, each that is present (RFC 7798 section
// 7.1); no fmtp line when there is none. No DONL is sent, which the
// absent sprop-max-don-diff says.
std::string MakeSdp(const std::string& address, uint16_t port, const std::vector<Bytes>& nals,
                    const std::string& crypto = "", bool retransmission = false,
                    VideoCodec codec = VideoCodec::kH264);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SDP_H
