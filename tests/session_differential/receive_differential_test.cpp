// The indexed receive path against the plain reference walks, side by side
// over seeded streams with FEC, losses, duplicates, reordering, damaged FEC
// headers, expiry and forced handovers.
#include <gtest/gtest.h>

#include <memory>

#include "rtp_rs_packet.h"
#include "side_by_side.h"
#include "tev_rtp_session.h"

namespace differential_test {
namespace {

TEST(ReceiveDifferentialTest, ProtectedStreamsGiveTheSameResults) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  unsigned int recovered = 0;
  unsigned int kept = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    auto sessions = std::make_unique<SideBySide>();
    const std::vector<Arrival> stream = ProtectedStream(seed, 160);
    for (std::size_t i = 0; i < stream.size(); ++i) {
      sessions->Feed(stream[i], i);
      if (::testing::Test::HasFatalFailure()) return;
      kept = std::max<unsigned int>(kept, static_cast<unsigned int>(sessions->indexed().receiveStore().FecCount()));
    }
    recovered += sessions->indexed().RecoveredMediaPacketNumber;
  }
  // The streams must have made both schemes rebuild and wait, or the
  // comparison proved little.
  EXPECT_GT(recovered, 100u);
  EXPECT_GT(kept, 2u);
}

TEST(ReceiveDifferentialTest, BoundaryStreamsGiveTheSameResults) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    auto sessions = std::make_unique<SideBySide>();
    const std::vector<Arrival> stream = BoundaryStream(seed, 800, static_cast<std::uint16_t>(65480 + seed), 100);
    for (std::size_t i = 0; i < stream.size(); ++i) {
      sessions->Feed(stream[i], i);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

Bytes Wire(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

// An RS packet waits for its block; a second packet of the block arrives
// with a damaged k, so that it waits for a block of its own, yet is a
// usable parity block for the first. Only a re-scan after an unrelated
// media packet retries the first packet, which then rebuilds the block.
TEST(ReceiveDifferentialTest, StoredParityLetsAWaitingPacketDecodeAtTheNextRescan) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  ITevRTPSession* sender = nullptr;
  CreateTevRTPSession(&sender, nullptr, 0x5E, 2);
  std::unique_ptr<CTevRtpPacket[]> media(new CTevRtpPacket[3]);
  Bytes nal = {0x41, 1, 2, 3, 4, 5};
  for (int i = 0; i < 3; ++i) sender->CreateSinglePacket(3000, static_cast<int>(nal.size()), nal.data(), &media[i]);
  for (int i = 0; i < 3; ++i) media[i].set_sequence_number(static_cast<unsigned short>(100 + i));
  media[2].set_sequence_number(300);
  std::unique_ptr<CRTPRSPacket[]> fec(new CRTPRSPacket[2]);
  ASSERT_EQ(sender->CreateRsFecPackets(media.get(), 2, fec.get(), 2), 0);
  DestroyTevRTPSession(sender);
  fec[0].set_sequence_number(500);
  fec[1].set_sequence_number(501);
  fec[1].set_rs_mask(3);
  SideBySide sessions;
  const std::vector<Arrival> stream = {{Wire(fec[0]), 10}, {Wire(fec[1]), 11}, {Wire(media[2]), 12}};
  for (std::size_t i = 0; i < stream.size(); ++i) {
    sessions.Feed(stream[i], i);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(sessions.indexed().RecoveredMediaPacketNumber, 2u);
}

}  // namespace
}  // namespace differential_test
