/*
 * Builds deterministic test input, media packets and NAL units, and copies packet contents into
 * byte vectors, so that a test can compare them by value and keep the old bytes after the packet
 * changes.
 */
#include "send_test_util.h"

#include <cstdio>

namespace send_test {

std::string Ptr(const void* p) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}

Bytes NalUnit(std::uint8_t header, int len) {
  Bytes b(static_cast<std::size_t>(len));
  if (len > 0) b[0] = header;
  for (int i = 1; i < len; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 251);
  return b;
}

Bytes PayloadOf(const CTevRtpPacket& p) {
  const unsigned char* begin = p.get_payload_ptr();
  return Bytes(begin, begin + p.get_payload_size());
}

Bytes PacketOf(const CTevRtpPacket& p) {
  const unsigned char* begin = p.get_buffer();
  return Bytes(begin, begin + p.get_packet_size());
}

Bytes BufferOf(CTevRtpPacket& p) {
  const unsigned char* begin = p.get_buffer();
  return Bytes(begin, begin + p.get_buffer_size());
}

void MakeMediaPacket(CTevRtpPacket& p, unsigned short seq, unsigned int ts, int payload_len, int seed, bool marker) {
  p.reset();
  p.set_payload_type(98);
  p.set_marker_flag(marker);
  p.set_sequence_number(seq);
  p.set_timestamp(ts);
  p.set_sync_source(0xCAFEBABEu);
  p.set_payload_size(payload_len);
  unsigned char* payload = p.get_payload_ptr();
  // The seed shifts the whole pattern by 31, so packets with neighbouring seeds differ at every
  // index, and a mixed-up packet shows. Seed 1 starts 32, 39, 46.
  for (int i = 0; i < payload_len; ++i) payload[i] = static_cast<unsigned char>((seed * 31 + i * 7 + 1) & 0xFF);
}

}  // namespace send_test
