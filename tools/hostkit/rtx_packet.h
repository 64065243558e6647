// RFC 4588 retransmission packets: a lost media packet is sent again on a
// stream of its own (own payload type and SSRC, own sequence numbers), its
// payload led by the original sequence number, so that the media stream's
// numbering and statistics stay the channel's.
#ifndef TEVRTP_HOSTKIT_RTX_PACKET_H
#define TEVRTP_HOSTKIT_RTX_PACKET_H

#include <cstddef>
#include <cstdint>

#include "annexb.h"

namespace hostkit {

// Dynamic payload types of the H.264 stream the sender's session stamps
// and of its RTX stream (a=fmtp:99 apt=98).
constexpr uint8_t kMediaPayloadType = 98;
constexpr uint8_t kRtxPayloadType = 99;

// Bytes of the RTP header (fixed part, CSRC list, header extension) at the
// start of packet; 0 when len does not hold a whole header.
size_t RtpHeaderSize(const uint8_t* packet, size_t len);

// RFC 4588 section 4:
//   RTP header of the original (CSRC list and header extension kept), with
//   payload type, sequence number and SSRC of the RTX stream; timestamp and
//   marker stay the original's.
//   +--------------------------------+
//   | OSN (original seq, 16 bits)    |  then the original payload
//   +--------------------------------+
// Empty when original is not a whole RTP packet.
Bytes BuildRtxPacket(const Bytes& original, uint16_t rtx_seq, uint8_t rtx_pt, uint32_t rtx_ssrc);

// The original packet back: the OSN becomes the sequence number, with the
// media payload type and SSRC. False for a packet too short to hold a
// header and an OSN.
bool UnwrapRtxPacket(const uint8_t* data, size_t len, uint8_t media_pt, uint32_t media_ssrc, Bytes& out);

// The OSN of an RTX packet; false when it holds none.
bool RtxOriginalSeq(const uint8_t* data, size_t len, uint16_t& osn);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RTX_PACKET_H
