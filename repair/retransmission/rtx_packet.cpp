#include "rtx_packet.h"

#include "rtp_fixed_header.h"
#include "wire_bytes.h"

namespace tevrtp {
namespace repair {
namespace {

// Payload type (keeping the marker bit), sequence number and SSRC.
void Restamp(Bytes& packet, std::uint8_t pt, std::uint16_t seq, std::uint32_t ssrc) {
  rtp::FixedHeader fields(ByteWriter(packet.data(), packet.size()));
  fields.set_payload_type(pt);
  fields.set_sequence_number(seq);
  fields.set_ssrc(ssrc);
}

}  // namespace

Bytes BuildRtxPacket(const Bytes& original, const RtxStamp& stamp) {
  const std::size_t header = RtpHeaderSize(original.data(), original.size());
  if (header == 0) return Bytes();
  Bytes rtx;
  rtx.reserve(original.size() + kOsnBytes);
  rtx.insert(rtx.end(), original.begin(), original.begin() + static_cast<std::ptrdiff_t>(header));
  rtx.push_back(original[2]);  // OSN: the original sequence number, as it was on the wire
  rtx.push_back(original[3]);
  rtx.insert(rtx.end(), original.begin() + static_cast<std::ptrdiff_t>(header), original.end());
  Restamp(rtx, stamp.payload_type, stamp.seq, stamp.ssrc);
  return rtx;
}

bool RtxOriginalSeq(const std::uint8_t* data, std::size_t len, std::uint16_t& osn) {
  const std::size_t header = RtpHeaderSize(data, len);
  if (header == 0 || len - header < kOsnBytes) return false;
  osn = LoadBE16(data + header);
  return true;
}

bool UnwrapRtxPacket(const std::uint8_t* data, std::size_t len, std::uint8_t media_pt, std::uint32_t media_ssrc,
                     Bytes& out) {
  const std::size_t header = RtpHeaderSize(data, len);
  if (header == 0 || len - header < kOsnBytes) return false;
  const std::uint16_t osn = LoadBE16(data + header);
  out.assign(data, data + header);
  out.insert(out.end(), data + header + kOsnBytes, data + len);
  Restamp(out, media_pt, osn, media_ssrc);
  return true;
}

}  // namespace repair
}  // namespace tevrtp
