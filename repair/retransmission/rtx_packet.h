// RFC 4588 retransmission packets: a lost media packet is sent again on a
// stream of its own (own payload type and SSRC, own sequence numbers), its
// payload led by the original sequence number, so that the media stream's
// numbering and statistics stay the channel's.
//
//   RTP header of the original (CSRC list and header extension kept), with
//   payload type, sequence number and SSRC of the RTX stream; timestamp and
//   marker stay the original's.
//   +--------------------------------+
//   | OSN (original seq, 16 bits)    |  then the original payload
//   +--------------------------------+
#ifndef TEVRTP_REPAIR_RTX_PACKET_H
#define TEVRTP_REPAIR_RTX_PACKET_H

#include <cstddef>
#include <cstdint>

#include "repair_wire.h"

namespace tevrtp {
namespace repair {

constexpr std::size_t kOsnBytes = 2;

// The RTX stream's stamp.
struct RtxStamp {
  std::uint8_t payload_type = 99;
  std::uint16_t seq = 0;
  std::uint32_t ssrc = 0;
};

// Empty when original is not a whole RTP packet.
Bytes BuildRtxPacket(const Bytes& original, const RtxStamp& stamp);

// The original back: the OSN becomes the sequence number, with the media
// payload type and SSRC. False (out untouched) for a packet too short to
// hold a header and an OSN.
bool UnwrapRtxPacket(const std::uint8_t* data, std::size_t len, std::uint8_t media_pt, std::uint32_t media_ssrc,
                     Bytes& out);

// The OSN of an RTX packet; false when it holds none.
bool RtxOriginalSeq(const std::uint8_t* data, std::size_t len, std::uint16_t& osn);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_RTX_PACKET_H
