// Small pieces shared by the SVC session's delivery and reassembly: reading
// the NAL unit header bytes of a stored packet and making the temporary
// packet that carries byte-stream output to the sink.
#ifndef TEVRTP_SESSION_SVC_OUTPUT_H
#define TEVRTP_SESSION_SVC_OUTPUT_H

#include <cstdint>
#include <memory>
#include <new>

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

// A new packet of header + payloadRoom bytes (zeroed, partial) holding a
// copy of stored's header, so it carries the same sequence number,
// timestamp, marker and source. Its payload size is still 0.
inline std::unique_ptr<CTevRtpPacket> MakeOutputPacket(CTevRtpPacket& stored, int payloadRoom) {
  const ByteReader bytes = PacketBytes(stored);
  const int header = stored.get_header_size();
  auto out = std::make_unique<CTevRtpPacket>(header + (payloadRoom > 0 ? payloadRoom : 0));
  // The packet heap of the Windows build gives null where the global one
  // throws; the callers' guards expect the throw.
  if (out == nullptr) throw std::bad_alloc();
  if (header > 0 && bytes.Has(0, static_cast<std::size_t>(header))) {
    PacketBufferWriter(*out).Copy(0, bytes.data(), static_cast<std::size_t>(header));
  }
  return out;
}

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SVC_OUTPUT_H
