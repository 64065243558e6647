// Checks shared by the recovery properties.
#ifndef TEVRTP_TESTS_ROBUSTNESS_RECOVERY_CHECKS_H
#define TEVRTP_TESTS_ROBUSTNESS_RECOVERY_CHECKS_H

#include <gtest/gtest.h>

#include "stream_harness.h"

namespace tevrtp_robust {

// A single NAL unit packet reaches the sink exactly once, as a complete
// unit, with the RTP header it was sent with and its payload behind a start
// code: for a rebuilt packet, that is a byte-for-byte rebuild.
inline void ExpectDeliveredOnceAsSent(const Receiver& rx, const CTevRtpPacket& sent) {
  std::vector<const Delivery*> got = rx.WithSeq(sent.get_sequence_number());
  ASSERT_EQ(1u, got.size()) << "deliveries of seq " << sent.get_sequence_number();
  Bytes wire = WireOf(sent);
  size_t header = static_cast<size_t>(sent.get_header_size());
  EXPECT_EQ(packet_type_complete, got[0]->type);
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + static_cast<long>(header)), got[0]->header);
  EXPECT_EQ(WithStartCode(Bytes(wire.begin() + static_cast<long>(header), wire.end())), got[0]->payload);
}

}  // namespace tevrtp_robust

#endif  // TEVRTP_TESTS_ROBUSTNESS_RECOVERY_CHECKS_H
