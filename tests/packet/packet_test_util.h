// Small helpers shared by the packet tests.
#ifndef TEVRTP_TESTS_PACKET_TEST_UTIL_H
#define TEVRTP_TESTS_PACKET_TEST_UTIL_H

#include <cstdint>
#include <vector>

#include "tev_rtp_packet.h"

namespace packet_test {

using Bytes = std::vector<std::uint8_t>;

// The whole buffer of a packet object, for byte-exact comparisons.
Bytes BufferOf(CTevRtpPacket& p);
// The packet bytes (packet size of them).
Bytes PacketOf(CTevRtpPacket& p);
// Everything a refused call must leave as it was.
struct Snapshot {
  Bytes buffer;
  int payload_size;
  int packet_size;
  int buffer_size;
  bool operator==(const Snapshot& o) const {
    return buffer == o.buffer && payload_size == o.payload_size && packet_size == o.packet_size &&
           buffer_size == o.buffer_size;
  }
};
Snapshot SnapshotOf(CTevRtpPacket& p);

// A 12-byte header (V=2, PT 96, seq 1, ts 2, SSRC 3) and n payload bytes 1, 2, 3 ...
Bytes MediaPacket(int payload_len);

}  // namespace packet_test

#endif  // TEVRTP_TESTS_PACKET_TEST_UTIL_H
