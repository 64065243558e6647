/*
 * Copies packet contents into vectors of their own, so a test can compare them after the packet
 * has changed, and builds raw media packets for input. Payload bytes wrap, so the 256th is 0.
 */
#include "packet_test_util.h"

namespace packet_test {

Bytes BufferOf(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_buffer_size()); }

Bytes PacketOf(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

Snapshot SnapshotOf(CTevRtpPacket& p) {
  return Snapshot{BufferOf(p), p.get_payload_size(), p.get_packet_size(), p.get_buffer_size()};
}

Bytes MediaPacket(int payload_len) {
  Bytes b = {0x80, 0x60, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03};
  for (int i = 0; i < payload_len; ++i) b.push_back(static_cast<std::uint8_t>(i + 1));
  return b;
}

}  // namespace packet_test
