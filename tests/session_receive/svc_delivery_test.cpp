// The SVC session's delivery: single NAL unit packets and STAP-A packets
// (RFC 6184 sections 5.6 and 5.7.1) in byte-stream form, malformed
// aggregation payloads included.
#include <gtest/gtest.h>

#include "svc_session.h"
#include "receive_test_util.h"

namespace rx_test {
namespace {

using Lines_t = std::vector<tevrtp_test::CapturedLine>;

// The sink is declared before the session that takes its address, so it is built first and
// destroyed last. Swapping the two members would leave the session pointing at a dead sink during
// teardown.
class SvcDeliveryTest : public ::testing::Test {
 protected:
  // Clearing in the body, after the session is built, keeps earlier trace lines out of the exact
  // comparisons below.
  SvcDeliveryTest() : session(&sink, 3) { tevrtp_test::ClearTraceLines(); }
  // Gives null for a number that is not in the media store, so feed the packet first.
  CTevRtpPacket* Stored(std::uint16_t seq) { return session.receiveStore().Media(seq); }

  RecordingSink sink;
  CMMRTPSession4SVC session;
};

TEST_F(SvcDeliveryTest, SingleNalUnitGoesOutBehindAStartCode) {
  const Bytes nal = Payload(0x65, 100, 4);
  Bytes d = Rtp(40, 900, nal, kMediaPt, true);
  Feed(session, d, 0);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].header, Bytes(d.begin(), d.begin() + 12));
  EXPECT_EQ(sink.got[0].payload, WithStartCode(nal));
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
  // The start code counts as delivered data but the RTP header does not: 4 + 100 = 104.
  EXPECT_EQ(session.DeliveredDataBytes, 104u);
  EXPECT_EQ(session.receiveStore().Frame(900u)->unitMap.at(40)->delivered, 1);
  // A result of 1 means the frame had nothing left to hand over; 0 means this call still had to
  // deliver something.
  EXPECT_EQ(session.ForceHandoverFrame(900), 1);
}

TEST_F(SvcDeliveryTest, CsrcListAndExtensionTravelWithTheUnit) {
  // The first four bytes become the CSRC, the next four the extension header with a length of one
  // word, then four bytes of extension data. Only 0x41, 0x42 remain as the NAL unit.
  Bytes d = Rtp(41, 900, {0x11, 0x11, 0x11, 0x11, 0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAA, 0x00, 0x00, 0x41, 0x42});
  d[0] = 0x91;  // one CSRC and an extension of one word
  Feed(session, d, 0);
  ASSERT_EQ(sink.got.size(), 1u);
  // 12 fixed bytes + 4 CSRC + 4 extension header + 4 extension data = 24.
  EXPECT_EQ(sink.got[0].header, Bytes(d.begin(), d.begin() + 24));
  EXPECT_EQ(sink.got[0].payload, WithStartCode({0x41, 0x42}));
}

TEST_F(SvcDeliveryTest, AggregationIsSplitPerUnitOnArrivalAndJoinedOnHandover) {
  // 0x18 is type 24, STAP-A. Each unit follows a two-byte big-endian size: 2 for 0x41, 0x42, then
  // 1 for 0x43.
  Feed(session, Rtp(50, 1, {0x18, 0x00, 0x02, 0x41, 0x42, 0x00, 0x01, 0x43}), 0);
  ASSERT_EQ(sink.got.size(), 2u);
  EXPECT_EQ(sink.got[0].payload, (Bytes{0, 0, 0, 1, 0x41, 0x42}));
  EXPECT_EQ(sink.got[1].payload, (Bytes{0, 0, 0, 1, 0x43}));
  EXPECT_EQ(sink.got[0].seq, 50);
  EXPECT_EQ(sink.got[1].seq, 50);
  EXPECT_EQ(sink.got[1].type, packet_type_complete);
  // Calling this directly delivers the packet again although its units already went out on
  // arrival.
  session.forceHandoverPacket(Stored(50));
  ASSERT_EQ(sink.got.size(), 3u);
  EXPECT_EQ(sink.got[2].payload, (Bytes{0, 0, 0, 1, 0x41, 0x42, 0, 0, 0, 1, 0x43}));
  EXPECT_EQ(sink.got[2].type, packet_type_complete);
  EXPECT_TRUE(Lines().empty());
}

// One case per check the STAP-A reader makes; the splitter on arrival
// (per unit) and on handover (all units in one packet).
struct StapCase {
  const char* name;
  Bytes payload;
  // Left empty when no unit goes out on arrival, whereas the joined form is one packet even with
  // no bytes in it.
  std::vector<std::pair<Bytes, int>> perUnit;  // payload, packet type
  Lines_t perUnitLines;
  std::pair<Bytes, int> joined;
  Lines_t joinedLines;
};

// In these three messages unitCount is the 1-based number of the unit being read and payloadSize
// is what is left at that point, not the whole payload. Here it is taken before the size field.
std::string Short(const char* who, int unitCount, int payloadSize) {
  return std::string("CMMRTPSession4SVC::") + who + " payload size is smaller than unit min bytes, Seq = 60, unitCount = " +
         std::to_string(unitCount) + ", payloadSize = " + std::to_string(payloadSize);
}
// The remainder is taken after the size field: 0x00, 0x05, 0x41, 0x42 gives unitSize 5 and
// payloadSize 2.
std::string Cut(const char* who, int unitCount, int unitSize, int payloadSize) {
  return std::string("CMMRTPSession4SVC::") + who + " payload size is smaller than unit size, Seq = 60, unitCount = " +
         std::to_string(unitCount) + ", unitSize = " + std::to_string(unitSize) +
         ", payloadSize = " + std::to_string(payloadSize);
}
std::string Zero(const char* who, int unitCount, int payloadSize) {
  return std::string("CMMRTPSession4SVC::") + who + " unit size is zero, Seq = 60, unitCount = " +
         std::to_string(unitCount) + ", payloadSize = " + std::to_string(payloadSize);
}

std::vector<StapCase> StapCases() {
  const int C = packet_type_complete, P = packet_type_partial;
  // Ten empty units, then one real one: written out as start codes they
  // would take 45 bytes of a 37-byte room.
  Bytes manyEmpty = {0x18};
  for (int i = 0; i < 10; ++i) manyEmpty.insert(manyEmpty.end(), {0x00, 0x00});
  manyEmpty.insert(manyEmpty.end(), {0x00, 0x01, 0x41});
  Lines_t zeroEx, zeroJoined;
  for (int i = 1; i <= 10; ++i) {
    // The payload is 1 + 20 + 3 = 24 bytes, so 23 follow the header byte and each empty unit uses
    // up two: 21 are left after the first, 3 after the tenth.
    zeroEx.push_back(Warning(Zero("splitAUPacketEx", i, 23 - 2 * i)));
    zeroJoined.push_back(Warning(Zero("splitAUPacket", i, 23 - 2 * i)));
  }
  // Only a unit cut short makes the output partial. A stray size byte or an empty unit costs a
  // warning and leaves the type complete.
  return {
      {"unit cut to what is left", {0x18, 0x00, 0x05, 0x41, 0x42},
       {{{0, 0, 0, 1, 0x41, 0x42}, P}}, {Warning(Cut("splitAUPacketEx", 1, 5, 2))},
       {{0, 0, 0, 1, 0x41, 0x42}, P}, {Warning(Cut("splitAUPacket", 1, 5, 2))}},
      {"one byte left after a unit", {0x18, 0x00, 0x01, 0x41, 0x00},
       {{{0, 0, 0, 1, 0x41}, C}}, {Warning(Short("splitAUPacketEx", 2, 1))},
       {{0, 0, 0, 1, 0x41}, C}, {Warning(Short("splitAUPacket", 2, 1))}},
      {"header byte alone", {0x18}, {}, {}, {{}, C}, {}},
      {"size field cut", {0x18, 0x00}, {}, {Warning(Short("splitAUPacketEx", 1, 1))},
       {{}, C}, {Warning(Short("splitAUPacket", 1, 1))}},
      {"empty unit skipped", {0x18, 0x00, 0x00, 0x00, 0x01, 0x43},
       {{{0, 0, 0, 1, 0x43}, C}}, {Warning(Zero("splitAUPacketEx", 1, 3))},
       {{0, 0, 0, 1, 0x43}, C}, {Warning(Zero("splitAUPacket", 1, 3))}},
      {"many empty units", manyEmpty, {{{0, 0, 0, 1, 0x41}, C}}, zeroEx, {{0, 0, 0, 1, 0x41}, C}, zeroJoined},
  };
}

class StapTest : public SvcDeliveryTest, public ::testing::WithParamInterface<int> {};

TEST_P(StapTest, SplittersStayWithinThePayloadAndTheOutput) {
  // The copy is needed because the vector returned by StapCases() is gone at the end of this
  // statement.
  const StapCase c = StapCases()[GetParam()];
  SCOPED_TRACE(c.name);
  Feed(session, Rtp(60, 2, c.payload), 0);
  ASSERT_EQ(sink.got.size(), c.perUnit.size());
  for (std::size_t i = 0; i < c.perUnit.size(); ++i) {
    EXPECT_EQ(sink.got[i].payload, c.perUnit[i].first) << i;
    EXPECT_EQ(sink.got[i].type, c.perUnit[i].second) << i;
  }
  // Lines() also empties the capture, so the later comparison sees only what the joining call
  // logs.
  EXPECT_EQ(Lines(), c.perUnitLines);
  sink.got.clear();
  session.splitAUPacket(Stored(60));
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, c.joined.first);
  EXPECT_EQ(sink.got[0].type, c.joined.second);
  EXPECT_EQ(Lines(), c.joinedLines);
}

// The range must match the number of rows in StapCases(): a row added without raising the 6 never
// runs, and a larger range indexes past the end.
INSTANTIATE_TEST_SUITE_P(Cases, StapTest, ::testing::Range(0, 6));

TEST_F(SvcDeliveryTest, AggregationThatDeliveredNothingIsHandedOverWhole) {
  Feed(session, Rtp(61, 3, {0x18}), 0);
  EXPECT_TRUE(sink.got.empty());
  // No unit went out on arrival, so the frame still counts as undelivered. This call sends one
  // empty packet and returns 0, and the next finds it done and returns 1.
  EXPECT_EQ(session.ForceHandoverFrame(3), 0);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_TRUE(sink.got[0].payload.empty());
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
  EXPECT_EQ(session.ForceHandoverFrame(3), 1);
}

TEST_F(SvcDeliveryTest, UnknownNalTypesAreNeverDelivered) {
  // These are the types outside 1 to 23 (single units), 24 (STAP-A) and 28 (FU-A).
  for (std::uint8_t t : {0, 25, 26, 27, 29, 30, 31}) {
    const std::uint16_t seq = static_cast<std::uint16_t>(70 + t);
    // The type sits in the low five bits, so OR with 0x60 leaves it intact. The cast is required
    // because a braced list rejects narrowing from int.
    Feed(session, Rtp(seq, 4, {static_cast<std::uint8_t>(0x60 | t), 0x80, 0x01}), 0);
    session.forceHandoverPacket(Stored(seq));
    EXPECT_EQ(Lines(),
              (Lines_t{Warning("CMMRTPSession4SVC::dealPacket payload type is unknown, type = " + std::to_string(t)),
                       Warning("CMMRTPSession4SVC::forceHandoverPacket payload type is unknown, type = " +
                               std::to_string(t))}));
  }
  EXPECT_TRUE(sink.got.empty());
  EXPECT_EQ(session.receiveStore().MediaCount(), 7u);
}

// A media packet of 12 bytes has no NAL header byte to dispatch on: it is
// stored, never delivered, and bounds no unit.
TEST_F(SvcDeliveryTest, EmptyPayloadIsStoredButNeverDelivered) {
  Feed(session, Rtp(80, 5, {}), 0);
  session.forceHandoverPacket(Stored(80));
  EXPECT_EQ(Lines(), (Lines_t{Warning("CMMRTPSession4SVC::dealPacket payload is empty, Seq = 80"),
                              Warning("CMMRTPSession4SVC::forceHandoverPacket payload is empty, Seq = 80")}));
  EXPECT_TRUE(sink.got.empty());
  EXPECT_NE(session.receiveStore().Media(80), nullptr);
  EXPECT_EQ(session.isUnitStart(80), 0);
  EXPECT_EQ(session.isUnitEnd(80), 0);
  // With no unit recorded the frame owes nothing, so the result is 1 at once, unlike the lone
  // STAP-A header above.
  EXPECT_EQ(session.ForceHandoverFrame(5), 1);
}

TEST_F(SvcDeliveryTest, NullPacketsAreReported) {
  session.dealPacket(nullptr);
  session.forceHandoverPacket(nullptr);
  EXPECT_EQ(Lines(), (Lines_t{Error("CMMRTPSession4SVC::dealPacket invalid parameter: packet = 0x0"),
                              Error("CMMRTPSession4SVC::forceHandoverPacket invalid parameter: packet = 0x0")}));
}

}  // namespace
}  // namespace rx_test
