// Bounded views of a packet object's buffer, for the packet classes' own
// use (not installed): every header field access goes through these, so a
// buffer shorter than the field reads as 0 and takes no write.
#ifndef TEVRTP_PACKET_BYTES_H
#define TEVRTP_PACKET_BYTES_H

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

}  // namespace tevrtp

#endif  // TEVRTP_PACKET_BYTES_H
