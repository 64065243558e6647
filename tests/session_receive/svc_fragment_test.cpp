// FU-A reassembly (RFC 6184 section 5.8): unit records, joining in every
// arrival order, forced partial handover and later re-delivery, short
// fragments, and walks over a completely filled sequence space.
#include <gtest/gtest.h>

#include "svc_session.h"
#include "receive_test_util.h"

namespace rx_test {
namespace {

using Lines_t = std::vector<tevrtp_test::CapturedLine>;

constexpr std::uint8_t kIdr = 0x65;  // NRI 3, type 5

class SvcFragmentTest : public ::testing::Test {
 protected:
  SvcFragmentTest() : session(&sink, 3) { tevrtp_test::ClearTraceLines(); }

  Bytes Fragment(std::uint16_t seq, bool s, bool e, const Bytes& bytes, std::uint32_t ts = 1000) {
    return Rtp(seq, ts, FuA(kIdr, s, e, bytes), kMediaPt, e);
  }
  const unit_info_t* Unit(std::uint16_t start, std::uint32_t ts = 1000) {
    return session.receiveStore().Unit(ts, start);
  }

  RecordingSink sink;
  CMMRTPSession4SVC session;
};

const Bytes kA = {0xA1, 0xA2, 0xA3};
const Bytes kB = {0xB1, 0xB2};
const Bytes kC = {0xC1, 0xC2, 0xC3, 0xC4};

TEST_F(SvcFragmentTest, UnitIsRecordedFromItsStartAndDeliveredWhenComplete) {
  Feed(session, Fragment(11, false, false, kB), 0);
  EXPECT_EQ(Unit(11), nullptr);
  EXPECT_TRUE(session.receiveStore().Frame(1000)->unitMap.empty());
  Feed(session, Fragment(10, true, false, kA), 1);
  ASSERT_NE(Unit(10), nullptr);
  EXPECT_EQ(Unit(10)->packetCount, 2);
  EXPECT_EQ(Unit(10)->complete, 0);
  EXPECT_TRUE(sink.got.empty());
  Feed(session, Fragment(12, false, true, kC), 2);
  EXPECT_EQ(Unit(10)->packetCount, 3);
  EXPECT_EQ(Unit(10)->complete, 1);
  EXPECT_EQ(Unit(10)->delivered, 1);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].seq, 10);
  EXPECT_EQ(sink.got[0].payload, Concat({{0, 0, 0, 1, 0x65}, kA, kB, kC}));
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
  EXPECT_EQ(session.DeliveredDataBytes, 5u + 9u);
  EXPECT_EQ(session.ForceHandoverFrame(1000), 1);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(SvcFragmentTest, EveryArrivalOrderDeliversTheUnitOnceWhole) {
  const int orders[][3] = {{10, 11, 12}, {10, 12, 11}, {11, 10, 12}, {11, 12, 10}, {12, 10, 11}, {12, 11, 10}};
  for (const auto& order : orders) {
    RecordingSink own;
    CMMRTPSession4SVC s(&own, 1);
    for (int seq : order) {
      const Bytes& bytes = seq == 10 ? kA : seq == 11 ? kB : kC;
      Feed(s, Fragment(static_cast<std::uint16_t>(seq), seq == 10, seq == 12, bytes), 0);
    }
    ASSERT_EQ(own.got.size(), 1u) << order[0] << order[1] << order[2];
    EXPECT_EQ(own.got[0].payload, Concat({{0, 0, 0, 1, 0x65}, kA, kB, kC}));
    EXPECT_EQ(own.got[0].type, packet_type_complete);
  }
}

// The joined unit carries its first fragment's header, so the record it
// marks delivered is the one in that fragment's frame, even when the
// fragment that completed the unit came with another timestamp and found
// the unit's record of its own frame.
TEST_F(SvcFragmentTest, UnitOverTwoTimestampsIsMarkedInItsFirstFragmentsFrame) {
  Feed(session, Fragment(10, true, false, kA, 1000), 0);
  Feed(session, Fragment(11, false, true, kB, 2000), 1);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].seq, 10);
  EXPECT_EQ(sink.got[0].payload, Concat({{0, 0, 0, 1, 0x65}, kA, kB}));
  ASSERT_NE(Unit(10, 1000), nullptr);
  ASSERT_NE(Unit(10, 2000), nullptr);
  EXPECT_EQ(Unit(10, 2000)->complete, 1);
  EXPECT_EQ(Unit(10, 1000)->delivered, 1);
  EXPECT_EQ(Unit(10, 2000)->delivered, 0);
}

TEST_F(SvcFragmentTest, NalHeaderIsRebuiltFromIndicatorAndFuHeader) {
  Feed(session, Rtp(20, 1000, {0x7C, 0xC5, 0x01}), 0);  // S and E: a unit of one packet
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, (Bytes{0, 0, 0, 1, 0x65, 0x01}));
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
}

TEST_F(SvcFragmentTest, ForcedPartialUnitIsDeliveredAgainWhenItCompletes) {
  Feed(session, Fragment(10, true, false, kA), 0);
  Feed(session, Fragment(12, false, true, kC), 0);
  EXPECT_TRUE(sink.got.empty());
  EXPECT_EQ(session.ForceHandoverFrame(1000), 0);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, Concat({{0, 0, 0, 1, 0x65}, kA}));
  EXPECT_EQ(sink.got[0].type, packet_type_partial);
  EXPECT_EQ(Unit(10)->delivered, 1);
  EXPECT_EQ(session.ForceHandoverFrame(1000), 1);
  Feed(session, Fragment(11, false, false, kB), 1);
  ASSERT_EQ(sink.got.size(), 2u);
  EXPECT_EQ(sink.got[1].payload, Concat({{0, 0, 0, 1, 0x65}, kA, kB, kC}));
  EXPECT_EQ(sink.got[1].type, packet_type_complete);
}

TEST_F(SvcFragmentTest, UnitWithoutItsFirstFragmentIsNeverDelivered) {
  Feed(session, Fragment(11, false, false, kB), 0);
  Feed(session, Fragment(12, false, true, kC), 0);
  EXPECT_EQ(session.ForceHandoverFrame(1000), 1);
  EXPECT_TRUE(sink.got.empty());
}

TEST_F(SvcFragmentTest, UnitWrapsFrom65535To0) {
  Feed(session, Fragment(0, false, true, kC), 0);
  Feed(session, Fragment(65535, true, false, kA), 0);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].seq, 65535);
  EXPECT_EQ(sink.got[0].payload, Concat({{0, 0, 0, 1, 0x65}, kA, kC}));
}

// The middle fragment belongs to another frame, which expires: the joined
// unit ends before it, with both warnings, and keeps its recorded type.
TEST_F(SvcFragmentTest, FragmentLostWithAnotherFrameEndsTheJoinedUnit) {
  Feed(session, Fragment(11, false, false, kB, 2000), 0);
  Feed(session, Fragment(10, true, false, kA), 3000);
  EXPECT_EQ(Unit(10)->packetCount, 2);
  Feed(session, Rtp(90, 3000, {0x41}), 5001);  // expires the frame of 2000
  EXPECT_EQ(session.receiveStore().Media(11), nullptr);
  Lines();
  sink.got.clear();
  EXPECT_EQ(session.ForceHandoverFrame(1000), 0);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, Concat({{0, 0, 0, 1, 0x65}, kA}));
  EXPECT_EQ(sink.got[0].type, packet_type_partial);
  EXPECT_EQ(Lines(), (Lines_t{Warning("CMMRTPSession4SVC::getFUPacketsPayloadSize can't find packet, seq = 11"),
                              Warning("CMMRTPSession4SVC::deliveFUPacket can't find packet, seq = 11")}));
}

// FU-A packets shorter than their two FU bytes neither start nor end a unit
// and add no bytes when a unit runs across them.
TEST_F(SvcFragmentTest, FragmentsShorterThanTheFuBytesAddNothing) {
  Feed(session, Fragment(10, true, false, kA), 0);
  Feed(session, Rtp(11, 1000, {0x7C}), 0);
  EXPECT_EQ(session.isUnitStart(11), 0);
  EXPECT_EQ(session.isUnitEnd(11), 0);
  Feed(session, Fragment(12, false, true, kC), 0);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, Concat({{0, 0, 0, 1, 0x65}, kA, kC}));
  EXPECT_EQ(session.getFUPacketsPayloadSize(10, 12), 7);
  // A lone short one is stored and waits like any fragment without a start.
  Feed(session, Rtp(30, 1000, {0x7C}), 0);
  EXPECT_EQ(sink.got.size(), 1u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(SvcFragmentTest, UnitInfoLookupNeedsAStoredPacketAndARecord) {
  int complete = 7;
  unsigned short start = 7, end = 7;
  EXPECT_EQ(session.getFUPacketsInfoBySeq(5, &complete, &start, &end), 1);
  EXPECT_EQ(complete, 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  Feed(session, Fragment(10, true, false, kA), 0);
  Feed(session, Fragment(11, false, false, kB), 0);
  EXPECT_EQ(session.getFUPacketsInfoBySeq(11, &complete, &start, &end), 0);
  EXPECT_EQ(complete, 0);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 11);
}

// All 65536 numbers stored, none bounding the walk: stored from the top
// down so that each earlier walk stops at the next lower, still missing,
// number; the last packet's walks then cover the whole space and must end.
class FullSequenceSpaceTest : public ::testing::Test {
 protected:
  FullSequenceSpaceTest() : session(&sink, 3) {}
  void FillMiddleFragmentsDownTo1() {
    for (int seq = 65535; seq >= 1; --seq) {
      Feed(session, Rtp(static_cast<std::uint16_t>(seq), 1, {0x7C, 0x05, static_cast<std::uint8_t>(seq)}), 0);
    }
  }
  RecordingSink sink;
  CMMRTPSession4SVC session;
};

TEST_F(FullSequenceSpaceTest, BackwardWalkWithoutAStartEnds) {
  FillMiddleFragmentsDownTo1();
  Feed(session, Rtp(0, 1, {0x7C, 0x05, 0x00}), 0);
  EXPECT_EQ(session.receiveStore().MediaCount(), 65536u);
  unsigned short start = 42;
  EXPECT_EQ(session.findUnitStartSeq(0, &start), 0);
  EXPECT_EQ(start, 42);
  EXPECT_TRUE(session.receiveStore().Frame(1)->unitMap.empty());
  EXPECT_EQ(session.ForceHandoverFrame(1), 1);
  EXPECT_TRUE(sink.got.empty());
}

TEST_F(FullSequenceSpaceTest, ForwardWalkWithoutAnEndEnds) {
  FillMiddleFragmentsDownTo1();
  Feed(session, Rtp(0, 1, {0x7C, 0x85, 0x00}), 0);  // S: the unit starts at 0
  unsigned short end = 0;
  EXPECT_EQ(session.findUnitEndSeq(0, &end), 0);
  EXPECT_EQ(end, 65535);
  const unit_info_t* unit = session.receiveStore().Frame(1)->unitMap.at(0);
  EXPECT_EQ(unit->packetCount, 65536);
  EXPECT_EQ(unit->complete, 0);
  EXPECT_TRUE(sink.got.empty());
  EXPECT_EQ(session.ForceHandoverFrame(1), 0);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload.size(), 5u + 65536u);
  EXPECT_EQ(sink.got[0].payload[5 + 65535], 0xFF);
  EXPECT_EQ(sink.got[0].type, packet_type_partial);
}

}  // namespace
}  // namespace rx_test
