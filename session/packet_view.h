// Bounded views of a stored packet for the receive side: every byte the
// session reads from a received, rebuilt or stored packet is taken through
// one of these, so that whatever a datagram's header fields claim, nothing
// outside [0, packet size) of the packet's own buffer is touched.
#ifndef TEVRTP_SESSION_PACKET_VIEW_H
#define TEVRTP_SESSION_PACKET_VIEW_H

#include <algorithm>
#include <cstddef>

#include "tev_rtp_packet.h"
#include "wire_bytes.h"

namespace tevrtp {

// The fixed RTP header every stored packet holds (RFC 3550 section 5.1).
constexpr int kRtpFixedHeaderBytes = 12;

// The packet's bytes [0, packet size), clipped to its buffer.
inline ByteReader PacketBytes(CTevRtpPacket& packet) {
  const int size = std::min(packet.get_packet_size(), packet.get_buffer_size());
  return ByteReader::FromInt(packet.get_buffer(), size);
}

// The payload [header size, packet size); empty when the header runs past
// the packet's end.
inline ByteReader PayloadBytes(CTevRtpPacket& packet) {
  const ByteReader all = PacketBytes(packet);
  const int header = packet.get_header_size();
  if (header < 0 || !all.Has(static_cast<std::size_t>(header), 0)) return ByteReader(nullptr, 0);
  return all.Sub(static_cast<std::size_t>(header), all.size() - static_cast<std::size_t>(header));
}

// The whole buffer for writing, [0, buffer size).
inline ByteWriter PacketBufferWriter(CTevRtpPacket& packet) {
  return ByteWriter::FromInt(packet.get_buffer(), packet.get_buffer_size());
}

// True when the header size covers the CSRC list and, with X set, the
// extension's own 4-byte header. An extension length of 0x3FFF, 0x7FFF,
// 0xBFFF or 0xFFFF wraps the 16-bit extension part of the header size to 0:
// the length field then lies in the payload, and writing a payload would
// move the header.
inline bool HeaderIsWhole(CTevRtpPacket& packet) {
  const int minimum =
      kRtpFixedHeaderBytes + 4 * packet.get_contrib_src_count() + (packet.get_extension_flag() ? 4 : 0);
  return packet.get_header_size() >= minimum;
}

// True when the packet's header (CSRC list and extension included) is whole
// and lies within the packet, so its payload size is not negative.
inline bool HeaderFitsPacket(CTevRtpPacket& packet) {
  const int header = packet.get_header_size();
  return packet.get_packet_size() >= kRtpFixedHeaderBytes && HeaderIsWhole(packet) &&
         header <= packet.get_packet_size() && packet.get_packet_size() <= packet.get_buffer_size();
}

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_PACKET_VIEW_H
