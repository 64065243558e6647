// findUnitStartSeq and findUnitEndSeq, answered from the index of unit
// boundaries, against the walks over the media store they replace: every
// number of the window asked after every arrival, results and written
// values alike, also after packets were planted and dropped by hand.
#include <gtest/gtest.h>

#include <memory>

#include "svc_session.h"
#include "random_streams.h"
#include "receive_reference.h"
#include "session_snapshot.h"

namespace differential_test {
namespace {

void ExpectSameWalks(CMMRTPSession4SVC& session, unsigned short seq) {
  unsigned short indexed = 0xBEEF;
  unsigned short walked = 0xBEEF;
  ASSERT_EQ(session.findUnitStartSeq(seq, &indexed), WalkUnitStartSeq(session, seq, &walked)) << seq;
  ASSERT_EQ(indexed, walked) << seq;
  indexed = walked = 0xBEEF;
  ASSERT_EQ(session.findUnitEndSeq(seq, &indexed), WalkUnitEndSeq(session, seq, &walked)) << seq;
  ASSERT_EQ(indexed, walked) << seq;
}

void ExpectSameWalksOver(CMMRTPSession4SVC& session, std::uint16_t base, int window) {
  for (int i = -4; i < window + 4; ++i) {
    ExpectSameWalks(session, static_cast<unsigned short>(base + i));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(UnitWalkDifferentialTest, EveryAnswerMatchesTheWalk) {
  constexpr int kWindow = 90;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    CopyingSink sink;
    auto session = std::make_unique<CMMRTPSession4SVC>(&sink, 5);
    const std::uint16_t base = static_cast<std::uint16_t>(seed % 2 == 0 ? 65500 : seed * 3000);
    for (const Arrival& a : BoundaryStream(seed, 1200, base, kWindow)) {
      if (a.forceHandover) session->ForceHandoverFrame(a.handoverTs);
      Bytes copy = a.datagram;
      session->InputReceivedData(copy.data(), static_cast<int>(copy.size()), a.time);
      ExpectSameWalksOver(*session, base, kWindow);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A packet dropped from the store and another planted under its number
// through the store's own operations: the answers follow the store.
TEST(UnitWalkDifferentialTest, AnswersFollowPacketsPlantedAndDropped) {
  CopyingSink sink;
  auto session = std::make_unique<CMMRTPSession4SVC>(&sink, 5);
  const std::vector<Arrival> stream = BoundaryStream(3, 300, 100, 40);
  for (const Arrival& a : stream) {
    Bytes copy = a.datagram;
    session->InputReceivedData(copy.data(), static_cast<int>(copy.size()), 0);
  }
  ExpectSameWalksOver(*session, 100, 40);
  const std::vector<unsigned short> stored = session->receiveStore().MediaNumbers();
  ASSERT_FALSE(stored.empty());
  const unsigned short removedSeq = stored.front();
  session->receiveStore().DropMedia(removedSeq);
  ASSERT_EQ(session->getMediaPacket(removedSeq), nullptr);
  ExpectSameWalksOver(*session, 100, 40);
  Bytes start = {0x80, 98, 0, 0, 0, 0, 0x0B, 0xB8, 0, 0, 0, 7, 0x7C, 0x85, 0x01};
  start[2] = static_cast<std::uint8_t>(removedSeq >> 8);
  start[3] = static_cast<std::uint8_t>(removedSeq);
  session->storeMediaPacket(removedSeq, new CTevRtpPacket(start.data(), static_cast<int>(start.size())));
  ExpectSameWalksOver(*session, 100, 40);
}

}  // namespace
}  // namespace differential_test
