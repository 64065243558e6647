// Bounded views of a packet object's buffer, for the packet classes' own
// use (not installed). Every header field access goes through these, so a
// buffer shorter than the field reads as 0 and takes no write.
#ifndef TEVRTP_PACKET_BYTES_H
#define TEVRTP_PACKET_BYTES_H

#include "tev_rtp_packet.h"
#include "wire_bytes.h"

namespace tevrtp {

inline ByteReader PacketReader(const CTevRtpPacket& p) {
  // get_buffer_size is not const in the exported shape; it only reads.
  return ByteReader::FromInt(p.get_buffer(), const_cast<CTevRtpPacket&>(p).get_buffer_size());
}
inline ByteWriter PacketWriter(CTevRtpPacket& p) { return ByteWriter::FromInt(p.get_buffer(), p.get_buffer_size()); }

inline std::uint8_t ReadU8Or0(const ByteReader& r, std::size_t offset) {
  std::uint8_t v = 0;
  r.U8(offset, &v);
  return v;
}
inline std::uint16_t ReadU16Or0(const ByteReader& r, std::size_t offset) {
  std::uint16_t v = 0;
  r.U16(offset, &v);
  return v;
}
inline std::uint32_t ReadU32Or0(const ByteReader& r, std::size_t offset) {
  std::uint32_t v = 0;
  r.U32(offset, &v);
  return v;
}

// Offsets of the RFC 3550 fixed header.
constexpr std::size_t kRtpFixedHeaderSize = 12;
constexpr std::size_t kCsrcListOffset = 12;
constexpr int kDefaultPacketBufferSize = 1248;

}  // namespace tevrtp

#endif  // TEVRTP_PACKET_BYTES_H
