// A long, cheap stream for the soak: 720p-like frames at 30 frames per
// second (a large intra frame every two seconds, smaller ones between), cut
// into single and FU-A packets and protected frame by frame with XOR or RS
// parity. Payload bytes come from a fixed pool so that generating an hour of
// video costs little next to receiving it. The RTP timestamp wraps five
// minutes in.
#ifndef TEVRTP_TESTS_ROBUSTNESS_SOAK_STREAM_H
#define TEVRTP_TESTS_ROBUSTNESS_SOAK_STREAM_H

#include <cstdint>
#include <vector>

#include "stream_harness.h"

namespace tevrtp_robust {

struct SoakFrame {
  uint32_t ts = 0;
  std::vector<Bytes> datagrams;  // media, then parity
  int media_packets = 0;
  int units = 0;
};

class SoakStream {
 public:
  explicit SoakStream(uint32_t seed);
  // Frame number n (0, 1, ...); the datagrams are reused by the next call.
  const SoakFrame& Next();

 private:
  void AddUnit(int len);
  void Protect();

  Rng rng_;
  SessionHandle sender_;
  Bytes pool_;
  Bytes nal_;
  PacketArray<CTevRtpPacket> packets_;
  int used_ = 0;
  uint32_t frame_ = 0;
  SoakFrame out_;
};

}  // namespace tevrtp_robust

#endif  // TEVRTP_TESTS_ROBUSTNESS_SOAK_STREAM_H
