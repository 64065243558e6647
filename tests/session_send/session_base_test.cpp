// Session object basics: the factory, header stamping, the serial
// comparisons and the session's random numbers.
#include <cstdlib>
#include <vector>

#include "rand_draws.h"
#include "send_test_util.h"
#include "tev_rtp_session.h"

namespace {

using send_test::SessionTest;
using tevrtp_test::CapturedLine;

// A refused version must null the caller's pointer and leave one warning with the number. Trace
// lines are cleared on each pass so that the comparison sees just this call.
TEST(SessionFactory, RefusesRtpVersionsOtherThanTwo) {
  for (int version : {0, 1, 3}) {
    tevrtp_test::ClearTraceLines();
    ITevRTPSession* session = reinterpret_cast<ITevRTPSession*>(&version);  // must be overwritten
    CreateTevRTPSession(&session, nullptr, 1, version);
    EXPECT_EQ(session, nullptr);
    const std::vector<CapturedLine> expected = {
        {1,
         "TEV Warning: [TevRtp]: CreateTevRTPSession rtp version isn't support, version = " + std::to_string(version)}};
    EXPECT_EQ(tevrtp_test::TakeTraceLines(), expected);
  }
}

// Goes through the exported create and destroy pair, then casts down to read the starting state
// that the interface does not show.
TEST(SessionFactory, CreatesTheSvcSessionAndDestroysIt) {
  ITevRTPSession* session = nullptr;
  CreateTevRTPSession(&session, nullptr, 0xABCDu, 2);
  ASSERT_NE(session, nullptr);
  auto* svc = dynamic_cast<CMMRTPSession4SVC*>(session);
  ASSERT_NE(svc, nullptr);
  EXPECT_EQ(svc->SourceID, 0xABCDu);
  EXPECT_EQ(svc->MediaPayloadType, 98);
  EXPECT_EQ(svc->FirstPacketFlag, 1);
  EXPECT_EQ(svc->CreatedMediaPacketNumber, 0u);
  EXPECT_EQ(svc->receiveStore().MediaCount(), 0u);
  DestroyTevRTPSession(session);
  // Destroying null must be harmless, so a host may pass on the pointer a refused creation left
  // behind.
  DestroyTevRTPSession(nullptr);
}

// With nowhere to store the session, the call must end in the error line.
TEST(SessionFactory, NullOutputBuildsNothing) {
  tevrtp_test::ClearTraceLines();
  CreateTevRTPSession(nullptr, nullptr, 1, 2);
  const std::vector<CapturedLine> expected = {
      {0, "TEV Error: [TevRtp]: CreateTevRTPSession invalid parameter, session = 0x0"}};
  EXPECT_EQ(tevrtp_test::TakeTraceLines(), expected);
}

TEST_F(SessionTest, HeaderCarriesVersionTypeMarkerSourceAndTimestamp) {
  CTevRtpPacket p(64);
  p.get_buffer()[40] = 0x5A;  // stale byte that the reset must clear
  // The starting number is random and the call advances it, so it has to be read before stamping.
  const unsigned short seq = session.MediaSequenceNumber;
  ASSERT_EQ(session.setPacketHeader(1000, &p), 0);
  const std::uint8_t hi = static_cast<std::uint8_t>(seq >> 8);
  const std::uint8_t lo = static_cast<std::uint8_t>(seq);
  // V=2, M=1 PT=98, sequence number, timestamp 1000, SSRC.
  const send_test::Bytes expected = {0x80, 0xE2, hi, lo, 0x00, 0x00, 0x03, 0xE8, 0x11, 0x22, 0x33, 0x44};
  // Byte 1 is the marker bit 0x80 plus payload type 98 (0x62), which gives 0xE2; timestamp 1000 is
  // 0x03E8 in network byte order.
  EXPECT_EQ(send_test::Bytes(p.get_buffer(), p.get_buffer() + 12), expected);
  EXPECT_EQ(p.get_buffer()[40], 0);
  // Stamping writes the 12 header bytes yet leaves both sizes at 0, so a caller cannot take the
  // packet size for the header length at this point.
  EXPECT_EQ(p.get_packet_size(), 0);
  EXPECT_EQ(p.get_payload_size(), 0);
  EXPECT_EQ(p.get_packet_type(), packet_type_partial);
  EXPECT_EQ(session.CreatedMediaPacketNumber, 1u);
  EXPECT_TRUE(Lines().empty());
}

// Starts two below the 16-bit limit, so four packets cross the wrap. The field holds the next
// number to use, hence 2 after a packet numbered 1, while the count of created packets does not
// wrap with it.
TEST_F(SessionTest, HeaderSequenceNumbersAdvanceAndWrap) {
  session.MediaSequenceNumber = 65534;
  CTevRtpPacket p;
  const unsigned short expected[] = {65534, 65535, 0, 1};
  for (unsigned short seq : expected) {
    ASSERT_EQ(session.setPacketHeader(7, &p), 0);
    EXPECT_EQ(p.get_sequence_number(), seq);
  }
  EXPECT_EQ(session.MediaSequenceNumber, 2);
  EXPECT_EQ(session.CreatedMediaPacketNumber, 4u);
}

// A refused call must not use up a number, since a receiver would take the gap for a lost packet.
TEST_F(SessionTest, HeaderRefusesNullPacket) {
  const unsigned short seq = session.MediaSequenceNumber;
  EXPECT_EQ(session.setPacketHeader(1, nullptr), -1);
  EXPECT_EQ(session.MediaSequenceNumber, seq);
  EXPECT_EQ(session.CreatedMediaPacketNumber, 0u);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::setPacketHeader invalid parameter, packet = 0x0")};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(SessionTest, HeaderRefusesPacketsWithoutRoomForIt) {
  CTevRtpPacket tiny(8);
  const unsigned short seq = session.MediaSequenceNumber;
  EXPECT_EQ(session.setPacketHeader(1, &tiny), -1);
  int lens[1] = {0};
  unsigned char* bufs[1] = {nullptr};
  // The STAP-A call fails in its header step: the same setPacketHeader line is expected a second
  // time, and neither call may advance the number or the count.
  EXPECT_EQ(session.CreateStapaPacket(1, 0, lens, bufs, &tiny), -1);
  EXPECT_EQ(session.MediaSequenceNumber, seq);
  EXPECT_EQ(session.CreatedMediaPacketNumber, 0u);
  const CapturedLine line =
      Error("CMMRTPSessionBase::setPacketHeader packet buffer is too small, bufferSize = 8, needSize = 12");
  const std::vector<CapturedLine> expected = {line, line};
  EXPECT_EQ(Lines(), expected);
}

// One pair of values serves both comparisons, with the expected sign for each width: 1 when a is
// later than b, -1 when earlier, 0 when equal.
struct SerialCase {
  unsigned int a;
  unsigned int b;
  int seq;        // compareSeq on the low 16 bits
  int timestamp;  // compareTimestamp
};

// A distance of exactly half the range still counts as later, and one more flips the sign: 32768
// against 0 gives 1 for sequence numbers, 32769 gives -1. The same edge for timestamps is at
// 0x80000000, whose low 16 bits are 0 and so compare equal as sequence numbers.
TEST(SerialComparison, HalfRangeCountsAsLater) {
  const SerialCase cases[] = {
      {0, 0, 0, 0},
      {0, 65535, 1, -1},  // 16-bit: one after; 32-bit: 65535 earlier
      {65535, 0, -1, 1},
      {32768, 0, 1, 1},
      {32769, 0, -1, 1},
      {0x80000000u, 0, 0, 1},
      {0x80000001u, 0, 1, -1},
      {0, 0xFFFFFFFFu, 1, 1},
      {0xFFFFFFF0u, 0x10u, -1, -1},
  };
  for (const SerialCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(CMMRTPSessionBase::compareSeq(static_cast<unsigned short>(c.a), static_cast<unsigned short>(c.b)), c.seq);
    EXPECT_EQ(CMMRTPSessionBase::compareTimestamp(c.a, c.b), c.timestamp);
  }
}

// Media then FEC number per session, each the low 16 bits of one draw, and
// no session seeds the generator again.
TEST(SessionRandom, SessionsTakeConsecutiveDrawsWithoutReseeding) {
  CMMRTPSessionBase first(nullptr, 1);  // seeds, if nothing did before
  std::srand(4242);
  const std::vector<int> draws = tevrtp_test::NextDraws(4);
  std::srand(4242);
  CMMRTPSessionBase a(nullptr, 2);
  CMMRTPSessionBase b(nullptr, 3);
  EXPECT_EQ(a.MediaSequenceNumber, static_cast<unsigned short>(draws[0]));
  EXPECT_EQ(a.FECSequenceNumber, static_cast<unsigned short>(draws[1]));
  EXPECT_EQ(b.MediaSequenceNumber, static_cast<unsigned short>(draws[2]));
  EXPECT_EQ(b.FECSequenceNumber, static_cast<unsigned short>(draws[3]));
}

}  // namespace
