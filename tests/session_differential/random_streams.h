// Seeded random datagram streams for the receive path: media made by a
// sending session (single NAL unit, STAP-A and FU-A packets) with XOR and
// RS parity over random groups, then lost, duplicated, reordered and now
// and then damaged, with arrival times that sometimes jump past a frame's
// lifetime, step back or wrap; and bare media packets of every boundary kind over a narrow
// window of sequence numbers, so that walks meet gaps, boundaries and the
// wrap from 65535 to 0.
#ifndef TEVRTP_TESTS_SESSION_DIFFERENTIAL_RANDOM_STREAMS_H
#define TEVRTP_TESTS_SESSION_DIFFERENTIAL_RANDOM_STREAMS_H

#include <cstdint>
#include <random>
#include <vector>

namespace differential_test {

using Bytes = std::vector<std::uint8_t>;

struct Arrival {
  Bytes datagram;
  unsigned int time = 0;
  // Before this datagram the host forces out the frame of this timestamp.
  bool forceHandover = false;
  std::uint32_t handoverTs = 0;
};

// Media and FEC through a sender, then the network's damage.
std::vector<Arrival> ProtectedStream(std::uint32_t seed, int units);

// Media packets alone, numbers drawn from [base, base + window).
std::vector<Arrival> BoundaryStream(std::uint32_t seed, int packets, std::uint16_t base, int window);

}  // namespace differential_test

#endif  // TEVRTP_TESTS_SESSION_DIFFERENTIAL_RANDOM_STREAMS_H
