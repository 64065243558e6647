// The receive path of the base session: counters, duplicates, refused
// datagrams, FEC retries, merge order and frame expiry.
#include <gtest/gtest.h>

#include <memory>

#include "session_base.h"
#include "receive_test_util.h"

namespace rx_test {
namespace {

// ReceivedPacketNumber ... RecoveredMediaPacketNumber, in the session's order.
struct Counters {
  unsigned int received, bytes, media, validMedia, fec, validFec, recovered;
  bool operator==(const Counters& o) const {
    return received == o.received && bytes == o.bytes && media == o.media && validMedia == o.validMedia &&
           fec == o.fec && validFec == o.validFec && recovered == o.recovered;
  }
};

void PrintTo(const Counters& c, std::ostream* os) {
  *os << "{" << c.received << ", " << c.bytes << ", " << c.media << ", " << c.validMedia << ", " << c.fec << ", "
      << c.validFec << ", " << c.recovered << "}";
}

class ReceivePathTest : public ::testing::Test {
 protected:
  ReceivePathTest() : session(&sink, 0x55667788u) { tevrtp_test::ClearTraceLines(); }

  Counters Count() const {
    return {session.ReceivedPacketNumber,           session.ReceivedPacketBytes,
            session.ReceivedMediaPacketNumber,      session.ReceivedValidMediaPacketNumber,
            session.ReceivedFECPacketNumber,        session.ReceivedValidFECPacketNumber,
            session.RecoveredMediaPacketNumber};
  }

  RecordingSink sink;
  CMMRTPSessionBase session;
};

TEST_F(ReceivePathTest, MediaPacketIsStoredRecordedAndDeliveredOnce) {
  const Bytes d = Rtp(100, 9000, Payload(0x41, 20, 1));
  EXPECT_EQ(Feed(session, d, 1000), 0);
  EXPECT_EQ(Feed(session, d, 1010), 0);  // duplicate
  EXPECT_EQ(Count(), (Counters{2, 64, 2, 1, 0, 0, 0}));
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, Payload(0x41, 20, 1));
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
  ASSERT_NE(session.receiveStore().Frame(9000u), nullptr);
  const frame_info_t* frame = session.receiveStore().Frame(9000u);
  EXPECT_EQ(frame->createTime, 1000u);
  EXPECT_EQ(frame->mediaSeqList, std::vector<unsigned short>{100});
  ASSERT_EQ(frame->unitMap.count(100), 1u);
  const unit_info_t* unit = frame->unitMap.at(100);
  EXPECT_EQ(unit->packetCount, 1);
  EXPECT_EQ(unit->complete, 1);
  EXPECT_EQ(unit->delivered, 1);
  EXPECT_EQ(session.FirstReceivedTime, 1000u);
  EXPECT_EQ(session.LastReceivedTime, 1010u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ReceivePathTest, UnknownPayloadTypeIsDroppedWithInfoLine) {
  EXPECT_EQ(Feed(session, Rtp(1, 1, Payload(0x41, 4, 1), 97), 5), 1);
  EXPECT_EQ(Count(), (Counters{1, 16, 0, 0, 0, 0, 0}));
  EXPECT_EQ(session.receiveStore().MediaCount(), 0u);
  EXPECT_EQ(session.receiveStore().FrameCount(), 0u);
  EXPECT_EQ(Lines(), std::vector<tevrtp_test::CapturedLine>{
                         Info("CMMRTPSessionBase::InputReceivedData payload type is unknown, type  = 97")});
}

TEST_F(ReceivePathTest, NullDataCountsTheCallAndFails) {
  EXPECT_EQ(session.InputReceivedData(nullptr, 40, 777), -1);
  EXPECT_EQ(Count(), (Counters{1, 40, 0, 0, 0, 0, 0}));
  EXPECT_EQ(session.FirstReceivedTime, 777u);
  EXPECT_EQ(session.FirstPacketFlag, 0);
  EXPECT_EQ(Lines(), std::vector<tevrtp_test::CapturedLine>{Error(
                         "CMMRTPSessionBase::InputReceivedData load data failed, data = 0x0, dataLen = 40")});
}

// Datagrams too short for the fixed header, and packets whose CSRC list or
// extension runs past their end: refused before anything reads a header
// field beyond the datagram, and nothing is stored.
struct MalformedCase {
  const char* name;
  Bytes datagram;
  int result;
  tevrtp_test::CapturedLine line;
  Counters counters;
};

class MalformedDatagramTest : public ReceivePathTest, public ::testing::WithParamInterface<int> {};

std::vector<MalformedCase> MalformedCases() {
  Bytes csrc = Rtp(5, 5, Payload(0x41, 8, 1));
  csrc[0] = 0x8F;  // 15 CSRCs = 60 bytes in a 20-byte packet
  Bytes ext = Rtp(6, 6, {0xBE, 0xDE, 0x00, 0x10, 0x41});
  ext[0] = 0x90;  // extension of 4 + 64 bytes in a 17-byte packet
  // X set, extension length 0xFFFF: 4 + 4 * 0xFFFF wraps the header size to
  // 12, and the length field would lie in the payload.
  Bytes wrapped = Rtp(4, 4, {0xBE, 0xDE, 0xFF, 0xFF, 0x41});
  wrapped[0] = 0x90;
  Bytes shortXor = Rtp(7, 7, Bytes(11), kXorPt);  // FEC header needs 12 bytes
  Bytes shortRs = Rtp(8, 8, Bytes(7), kRsPt);     // RS header needs 8 bytes
  Bytes rsCsrc = Rtp(9, 9, Bytes(12), kRsPt);
  rsCsrc[0] = 0x82;  // two CSRCs leave 4 payload bytes for the 8-byte RS header
  return {
      {"one byte", Bytes{0x80}, -1,
       Warning("CMMRTPSessionBase::InputReceivedData data is shorter than rtp header, dataLen = 1"),
       {1, 1, 0, 0, 0, 0, 0}},
      {"eleven bytes", Bytes(11, 0x80), -1,
       Warning("CMMRTPSessionBase::InputReceivedData data is shorter than rtp header, dataLen = 11"),
       {1, 11, 0, 0, 0, 0, 0}},
      {"csrc list past end", csrc, -1,
       Warning("CMMRTPSessionBase::InputReceivedData packet headers exceed its size, type = 98, packetSize = 20, "
               "headerSize = 72"),
       {1, 20, 1, 0, 0, 0, 0}},
      {"extension past end", ext, -1,
       Warning("CMMRTPSessionBase::InputReceivedData packet headers exceed its size, type = 98, packetSize = 17, "
               "headerSize = 80"),
       {1, 17, 1, 0, 0, 0, 0}},
      {"extension length wraps", wrapped, -1,
       Warning("CMMRTPSessionBase::InputReceivedData packet headers exceed its size, type = 98, packetSize = 17, "
               "headerSize = 12"),
       {1, 17, 1, 0, 0, 0, 0}},
      {"xor fec header cut", shortXor, -1,
       Warning("CMMRTPSessionBase::InputReceivedData packet headers exceed its size, type = 110, packetSize = 23, "
               "headerSize = 12"),
       {1, 23, 0, 0, 1, 0, 0}},
      {"rs header cut", shortRs, -1,
       Warning("CMMRTPSessionBase::InputReceivedData packet headers exceed its size, type = 111, packetSize = 19, "
               "headerSize = 12"),
       {1, 19, 0, 0, 1, 0, 0}},
      {"rs header behind csrcs cut", rsCsrc, -1,
       Warning("CMMRTPSessionBase::InputReceivedData packet headers exceed its size, type = 111, packetSize = 24, "
               "headerSize = 20"),
       {1, 24, 0, 0, 1, 0, 0}},
  };
}

TEST_P(MalformedDatagramTest, IsRefusedAndStoresNothing) {
  const MalformedCase c = MalformedCases()[GetParam()];
  SCOPED_TRACE(c.name);
  EXPECT_EQ(Feed(session, c.datagram, 10), c.result);
  EXPECT_EQ(Lines(), std::vector<tevrtp_test::CapturedLine>{c.line});
  EXPECT_EQ(Count(), c.counters);
  EXPECT_EQ(session.receiveStore().MediaCount(), 0u);
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
  EXPECT_EQ(session.receiveStore().FrameCount(), 0u);
  EXPECT_TRUE(sink.got.empty());
  // The session still works afterwards.
  EXPECT_EQ(Feed(session, Rtp(300, 1, Payload(0x41, 3, 1)), 11), 0);
  EXPECT_EQ(sink.got.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedDatagramTest, ::testing::Range(0, 8));

TEST_F(ReceivePathTest, FecPacketProtectingNothingMissingIsCountedAndDropped) {
  const Bytes a = Rtp(10, 50, Payload(0x41, 10, 1));
  Feed(session, a, 0);
  EXPECT_EQ(Feed(session, XorFec(900, 50, 10, 0x800000, {a}), 1), 0);
  EXPECT_EQ(Count(), (Counters{2, 22 + 34, 1, 1, 1, 1, 0}));
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
  EXPECT_TRUE(session.receiveStore().Frame(50u)->fecSeqList.empty());
  // An RS packet whose block is all present: no frame record either.
  const std::vector<Bytes> rs = RsFec(901, 77, 10, {a}, 1);
  Feed(session, rs[0], 2);
  EXPECT_EQ(session.receiveStore().Frame(77u), nullptr);
  EXPECT_EQ(session.ReceivedValidFECPacketNumber, 2u);
}

TEST_F(ReceivePathTest, EarlyFecPacketIsKeptAndRebuildsAfterTheArrivingPacket) {
  const Bytes a = Rtp(20, 70, Payload(0x41, 30, 1));
  const Bytes b = Rtp(21, 70, Payload(0x42, 10, 2));
  const Bytes c = Rtp(22, 70, Payload(0x43, 20, 3), kMediaPt, true);
  EXPECT_EQ(Feed(session, XorFec(500, 70, 20, 0xE00000, {a, b, c}), 0), 0);
  ASSERT_NE(session.receiveStore().Fec(500), nullptr);
  EXPECT_EQ(session.receiveStore().Frame(70u)->fecSeqList, std::list<unsigned short>{500});
  Feed(session, a, 1);
  EXPECT_EQ(session.receiveStore().FecCount(), 1u);
  Lines();
  Feed(session, c, 2);  // leaves exactly 21 missing
  EXPECT_EQ(sink.Seqs(), (std::vector<std::uint16_t>{20, 22, 21}));
  EXPECT_EQ(sink.got[2].payload, Payload(0x42, 10, 2));
  EXPECT_EQ(session.RecoveredMediaPacketNumber, 1u);
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
  EXPECT_TRUE(session.receiveStore().Frame(70u)->fecSeqList.empty());
  EXPECT_EQ(session.receiveStore().Frame(70u)->mediaSeqList, (std::vector<unsigned short>{20, 22, 21}));
  EXPECT_EQ(Lines(), std::vector<tevrtp_test::CapturedLine>{
                         Info("CMMRTPSessionBase::recoverPacketWithXORFEC recoveredSeq = 21, recoveredTS = 70, "
                              "sourceID = 1432778632")});
}

// Four FEC packets each wait for packet 2; its arrival lets all four rebuild
// in one walk, and the merge takes them in plain numeric order.
TEST_F(ReceivePathTest, PacketsRebuiltInOneWalkMergeInNumericOrder) {
  const Bytes common = Rtp(2, 5, Payload(0x41, 6, 9));
  const std::uint16_t lost[] = {65534, 65535, 0, 1};
  for (int i = 0; i < 4; ++i) {
    const Bytes target = Rtp(lost[i], 5, Payload(0x41, 4 + i, i));
    const std::uint16_t offset = static_cast<std::uint16_t>(2 - lost[i]);
    Feed(session, XorFec(static_cast<std::uint16_t>(800 + i), 5, lost[i], 0x800000u | (0x800000u >> offset),
                         {target, common}),
         0);
  }
  EXPECT_EQ(session.receiveStore().FecCount(), 4u);
  Feed(session, common, 1);
  EXPECT_EQ(sink.Seqs(), (std::vector<std::uint16_t>{2, 0, 1, 65534, 65535}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sink.got[1 + (i + 2) % 4].payload, Payload(0x41, 4 + i, i)) << lost[i];
  }
  EXPECT_EQ(session.RecoveredMediaPacketNumber, 4u);
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
}

TEST_F(ReceivePathTest, FrameLivesExactly5000MsThenGoesWithAllItsPackets) {
  const Bytes a = Rtp(1, 111, Payload(0x41, 5, 1));
  const Bytes b = Rtp(3, 111, Payload(0x41, 5, 2));
  Feed(session, a, 1000);
  // Kept: it protects 2 and 4, both missing.
  Feed(session, XorFec(40, 111, 2, 0xA00000, {Rtp(2, 111, {}), Rtp(4, 111, {})}), 1000);
  Feed(session, b, 2000);
  ASSERT_EQ(session.receiveStore().FecCount(), 1u);
  Feed(session, Rtp(10, 222, Payload(0x41, 5, 3)), 6000);
  EXPECT_NE(session.receiveStore().Frame(111u), nullptr);
  Feed(session, Rtp(11, 222, Payload(0x41, 5, 4)), 6001);
  EXPECT_EQ(session.receiveStore().Frame(111u), nullptr);
  EXPECT_EQ(session.receiveStore().Media(1), nullptr);
  EXPECT_EQ(session.receiveStore().Media(3), nullptr);
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
  EXPECT_EQ(session.receiveStore().MediaCount(), 2u);
  // A packet of the dropped frame is new again.
  sink.got.clear();
  Feed(session, a, 6002);
  EXPECT_EQ(sink.Seqs(), std::vector<std::uint16_t>{1});
  EXPECT_EQ(session.ForceHandoverFrame(111), 1);
}

// A clock that steps back counts as no time elapsed: the session's clock
// stands still, so the frames made before and after the step are of one
// age and go together once 5000 ms have passed on it.
TEST_F(ReceivePathTest, ClockSteppingBackStopsTheFramesAges) {
  Feed(session, Rtp(1, 10, Payload(0x41, 5, 1)), 5000);
  Feed(session, Rtp(2, 20, Payload(0x41, 5, 1)), 4999);
  EXPECT_NE(session.receiveStore().Frame(10u), nullptr);
  EXPECT_NE(session.receiveStore().Frame(20u), nullptr);
  Feed(session, Rtp(3, 30, Payload(0x41, 5, 1)), 9999);  // 5000 ms on
  EXPECT_NE(session.receiveStore().Frame(10u), nullptr);
  EXPECT_NE(session.receiveStore().Frame(20u), nullptr);
  Feed(session, Rtp(4, 40, Payload(0x41, 5, 1)), 10000);
  EXPECT_EQ(session.receiveStore().Frame(10u), nullptr);
  EXPECT_EQ(session.receiveStore().Frame(20u), nullptr);
  EXPECT_EQ(session.receiveStore().MediaCount(), 2u);
}

// The host's clock visits a far time and comes back. The frames made there
// age on the session's own clock like any other, so they leave once the
// lifetime has passed after the return and their numbers do not shut out
// the stream that follows once its numbers wrap round to them: every one
// of its units is delivered.
TEST(ReceivePathClock, FramesMadeAtAFarHostTimeAgeAfterTheReturn) {
  struct Case {
    const char* what;
    unsigned int farTime;
  };
  const Case cases[] = {
      {"2^31 ahead", 1000u + 0x80000000u},
      {"more than 2^31 ahead (a step back)", 1000u + 0x80001000u},
      {"ten minutes ahead", 601000u},
      {"far behind", 0xFFF00000u},
  };
  constexpr int kFarUnits = 200;
  constexpr int kUnits = 70000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    CMMRTPSessionBase session(&sink, 1);
    Feed(session, Rtp(60000, 7, Payload(0x41, 5, 0)), 1000);  // the clock starts on time
    for (int i = 0; i < kFarUnits; ++i) {
      Feed(session, Rtp(static_cast<std::uint16_t>(i), 0x40000000u + 3000u * i, Payload(0x41, 5, i)), c.farTime);
    }
    ASSERT_EQ(sink.got.size(), static_cast<std::size_t>(kFarUnits + 1));
    sink.got.clear();
    // Back to the first clock, one unit a millisecond from 1001 on.
    for (int i = 0; i < kUnits; ++i) {
      const unsigned int now = 1001u + static_cast<unsigned int>(i);
      Feed(session, Rtp(static_cast<std::uint16_t>(kFarUnits + i), 3000u * i, Payload(0x41, 5, i)), now);
      if (i == 5001) {
        for (int f = 0; f < kFarUnits; ++f) {
          ASSERT_EQ(session.receiveStore().Frame(0x40000000u + 3000u * f), nullptr) << "far frame " << f;
        }
      }
    }
    EXPECT_EQ(sink.got.size(), static_cast<std::size_t>(kUnits));
  }
}

// FEC-only traffic ages the frames out too, and before the duplicate check.
TEST_F(ReceivePathTest, FecArrivalRunsExpiryFirst) {
  Feed(session, Rtp(1, 10, Payload(0x41, 5, 1)), 0);
  const Bytes fec = XorFec(9, 20, 50, 0xC00000, {Rtp(50, 20, Payload(0x41, 5, 1)), Rtp(51, 20, Payload(0x41, 5, 1))});
  Feed(session, fec, 5001);
  EXPECT_EQ(session.receiveStore().Frame(10u), nullptr);
  EXPECT_EQ(session.receiveStore().MediaCount(), 0u);
  Feed(session, fec, 10001);  // frame 20 is 5000 ms old: a duplicate
  EXPECT_EQ(session.ReceivedValidFECPacketNumber, 1u);
  // Then the kept FEC packet leaves with its frame, and its copy is new.
  Feed(session, fec, 10002);
  EXPECT_NE(session.receiveStore().Fec(9u), nullptr);
  EXPECT_EQ(session.ReceivedValidFECPacketNumber, 2u);
  EXPECT_EQ(session.receiveStore().Frame(20u)->createTime, 10002u);
}

TEST_F(ReceivePathTest, RebuiltPacketAlreadyStoredIsWarnedAndDeleted) {
  const Bytes a = Rtp(30, 1, Payload(0x41, 5, 1));
  session.storeRecoveredPacket(30, new CTevRtpPacket(const_cast<unsigned char*>(a.data()), static_cast<int>(a.size())));
  Feed(session, a, 0);  // stores 30, then the walk merges the waiting copy
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
  EXPECT_EQ(session.RecoveredMediaPacketNumber, 0u);
  EXPECT_EQ(Lines(), std::vector<tevrtp_test::CapturedLine>{Warning(
                         "CMMRTPSessionBase::dealRecoverPacketList recover repeat packet: seq = 30, ts = 1")});
}

TEST(ReceivePathLifetime, DestroyingAFullSessionFreesEverythingWithoutTheSink) {
  RecordingSink sink;
  {
    CMMRTPSessionBase session(nullptr, 1);
    Feed(session, Rtp(1, 10, Payload(0x41, 5, 1)), 0);
    Feed(session, XorFec(9, 10, 2, 0xC00000, {Rtp(2, 10, {}), Rtp(3, 10, {})}), 0);
    EXPECT_EQ(session.receiveStore().FecCount(), 1u);
    session.sink = &sink;
  }
  EXPECT_TRUE(sink.got.empty());  // leak checking under the sanitizers covers the rest
}

}  // namespace
}  // namespace rx_test
