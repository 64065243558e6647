// Bounded views of a packet object's buffer, for the packet classes and the
// session (not installed): every byte either reads from or writes to a
// packet object goes through these, so whatever the header fields claim,
// nothing outside the packet's own buffer is touched.
#ifndef TEVRTP_PACKET_BYTES_H
#define TEVRTP_PACKET_BYTES_H

#include <algorithm>
#include <cstddef>

#include "rtp_fixed_header.h"
#include "tev_rtp_packet.h"
#include "wire_bytes.h"

namespace tevrtp {

// The whole buffer, [0, buffer size).
inline ByteReader PacketReader(const CTevRtpPacket& p) {
  // get_buffer_size is not const in the exported shape; it only reads.
  return ByteReader::FromInt(p.get_buffer(), const_cast<CTevRtpPacket&>(p).get_buffer_size());
}
inline ByteWriter PacketWriter(CTevRtpPacket& p) { return ByteWriter::FromInt(p.get_buffer(), p.get_buffer_size()); }

inline rtp::FixedHeader HeaderOf(const CTevRtpPacket& p) { return rtp::FixedHeader(PacketReader(p)); }
inline rtp::FixedHeader HeaderOf(CTevRtpPacket& p) { return rtp::FixedHeader(PacketWriter(p)); }

constexpr int kDefaultPacketBufferSize = 1248;

// Whether the packet can be read as a packet: at least the fixed header,
// a header size that covers the CSRC list and, with X, the extension's own
// 4 bytes (an extension length that wraps the size puts the length field in
// the payload), that header within the packet, and the packet within its
// buffer. Only then is the payload size not negative and every byte of the
// packet in the buffer.
inline bool PacketIsWhole(const CTevRtpPacket& p) {
  const int size = p.get_packet_size();
  const int header = p.get_header_size();
  const rtp::FixedHeader fields = HeaderOf(p);
  const std::size_t minimum = fields.csrc_end() + (fields.extension() ? rtp::kExtensionHeaderSize : 0);
  return size >= static_cast<int>(rtp::kFixedHeaderSize) && header >= 0 &&
         static_cast<std::size_t>(header) >= minimum && header <= size &&
         size <= const_cast<CTevRtpPacket&>(p).get_buffer_size();
}

// The packet's bytes [0, packet size), cut at the end of its buffer.
inline ByteReader PacketContent(const CTevRtpPacket& p) {
  const ByteReader buffer = PacketReader(p);
  const int size = p.get_packet_size();
  return buffer.Sub(0, size > 0 ? std::min(static_cast<std::size_t>(size), buffer.size()) : 0);
}

// The payload [header size, packet size) of PacketContent; empty when the
// header runs past the packet's end.
inline ByteReader PayloadContent(const CTevRtpPacket& p) {
  const ByteReader content = PacketContent(p);
  const int header = p.get_header_size();
  if (header < 0 || !content.Has(static_cast<std::size_t>(header), 0)) return ByteReader(nullptr, 0);
  return content.From(static_cast<std::size_t>(header));
}

// The writable room [header size, buffer size) for a payload the sender
// writes; empty when the header fills or overruns the buffer. The packet
// classes do not grow their buffers, so a writer checks its whole output
// against this room first.
inline ByteWriter PayloadArea(CTevRtpPacket& p) {
  const ByteWriter buffer = PacketWriter(p);
  const int header = p.get_header_size();
  if (header < 0 || static_cast<std::size_t>(header) >= buffer.size()) return ByteWriter(nullptr, 0);
  return buffer.Sub(static_cast<std::size_t>(header), buffer.size() - static_cast<std::size_t>(header));
}

}  // namespace tevrtp

#endif  // TEVRTP_PACKET_BYTES_H
