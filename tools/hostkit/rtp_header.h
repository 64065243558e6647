// What the programs read of an RTP header themselves (the SDP they write,
// the unit bounds of their report): the payload types of the stream and
// the header's size.
#ifndef TEVRTP_HOSTKIT_RTP_HEADER_H
#define TEVRTP_HOSTKIT_RTP_HEADER_H

#include <cstddef>
#include <cstdint>

namespace hostkit {

// Dynamic payload types of the H.264 stream the sender's session stamps
// and of its RTX stream (a=fmtp:99 apt=98).
constexpr uint8_t kMediaPayloadType = 98;
constexpr uint8_t kRtxPayloadType = 99;

// Bytes of the RTP header (fixed part, CSRC list, header extension) at the
// start of packet; 0 when len does not hold a whole header.
size_t RtpHeaderSize(const uint8_t* packet, size_t len);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RTP_HEADER_H
