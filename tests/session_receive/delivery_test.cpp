// Delivery of the base session, the host's forced handover, and the two
// statistics lines.
#include <gtest/gtest.h>

#include <memory>

#include "session_base.h"
#include "receive_test_util.h"

namespace rx_test {
namespace {

using Lines_t = std::vector<tevrtp_test::CapturedLine>;

// Records which stored packets the forced handover reaches, sink or not.
class HandoverProbe : public CMMRTPSessionBase {
 public:
  explicit HandoverProbe(ITevRTPSessionSink* s) : CMMRTPSessionBase(s, 0x01020304u) {}
  // Notes the packet before passing it on, so the base class still does its own handling and
  // tracing. A null packet is kept as -1, which no 16-bit sequence number can equal.
  void forceHandoverPacket(CTevRtpPacket* packet) override {
    handed.push_back(packet != nullptr ? packet->get_sequence_number() : -1);
    CMMRTPSessionBase::forceHandoverPacket(packet);
  }
  std::vector<int> handed;
};

// With a sink, each single-packet unit is delivered during its own Feed, in arrival order: 3, then
// 65530. The 30 delivered bytes are the payloads of 10 and 20 without RTP headers.
// ForceHandoverFrame gives 1 both for frame 77, where all is delivered, and for 78, which was
// never stored.
TEST(BaseDelivery, EveryStoredPacketGoesOutCompleteSoNothingIsLeftToHandOver) {
  RecordingSink sink;
  HandoverProbe session(&sink);
  Feed(session, Rtp(3, 77, Payload(0x41, 10, 1)), 0);
  Feed(session, Rtp(65530, 77, Payload(0x41, 20, 2)), 0);
  EXPECT_EQ(sink.Seqs(), (std::vector<std::uint16_t>{3, 65530}));
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
  EXPECT_EQ(session.DeliveredDataBytes, 30u);
  EXPECT_EQ(session.ForceHandoverFrame(77), 1);
  EXPECT_TRUE(session.handed.empty());
  EXPECT_EQ(session.ForceHandoverFrame(78), 1);
}

// Without a sink the delivered mark stays 0, so a forced handover finds the same units again and
// returns 0 on every call. Serially 65530 comes nine numbers before 3, yet 3 is handed over first.
TEST(BaseDelivery, WithoutSinkNothingIsMarkedAndEveryUnitIsHandedOverEachTime) {
  HandoverProbe session(nullptr);
  tevrtp_test::ClearTraceLines();
  Feed(session, Rtp(65530, 77, Payload(0x41, 10, 1)), 0);
  Feed(session, Rtp(3, 77, Payload(0x41, 20, 2)), 0);
  EXPECT_EQ(session.ForceHandoverFrame(77), 0);
  EXPECT_EQ(session.handed, (std::vector<int>{3, 65530}));  // numeric, not serial, order
  EXPECT_EQ(session.ForceHandoverFrame(77), 0);
  EXPECT_EQ(session.handed, (std::vector<int>{3, 65530, 3, 65530}));
  EXPECT_EQ(session.DeliveredDataBytes, 0u);
  EXPECT_EQ(session.receiveStore().Frame(77u)->unitMap.at(3)->delivered, 0);
  EXPECT_TRUE(Lines().empty());
}

TEST(BaseDelivery, FrameOfFecPacketsOnlyHasNothingToHandOver) {
  HandoverProbe session(nullptr);
  // Mask 0xC00000 covers the base 1 and the number after it. Both packets are missing, so nothing
  // can be rebuilt, and the frame record exists without any unit.
  Feed(session, XorFec(9, 55, 1, 0xC00000, {Rtp(1, 55, {}), Rtp(2, 55, {})}), 0);
  ASSERT_NE(session.receiveStore().Frame(55u), nullptr);
  EXPECT_EQ(session.ForceHandoverFrame(55), 1);
}

TEST(BaseDelivery, UnitWhoseFirstPacketIsGoneStillCountsAsHandedOver) {
  HandoverProbe session(nullptr);
  Feed(session, Rtp(8, 66, Payload(0x41, 10, 1)), 0);
  // Only the stored packet goes; the frame's unit record stays and still names 8 as its start. The
  // handover then looks up a null packet, which the base class reports, and the result is still 0.
  session.receiveStore().DropMedia(8);
  tevrtp_test::ClearTraceLines();
  EXPECT_EQ(session.ForceHandoverFrame(66), 0);
  EXPECT_EQ(session.handed, std::vector<int>{-1});
  EXPECT_EQ(Lines(), Lines_t{Error("CMMRTPSessionBase::forceHandoverPacket invalid parameter: packet = 0x0")});
}

TEST(BaseDelivery, NullPacketsAreReportedAndNothingReachesTheSink) {
  RecordingSink sink;
  CMMRTPSessionBase session(&sink, 1);
  tevrtp_test::ClearTraceLines();
  session.dealPacket(nullptr);
  session.delivePacket(nullptr);
  EXPECT_TRUE(sink.got.empty());
  EXPECT_EQ(session.DeliveredDataBytes, 0u);
  // Two null calls but one expected line: dealPacket reports the null, while delivePacket returns
  // without a trace.
  EXPECT_EQ(Lines(), Lines_t{Error("CMMRTPSessionBase::dealPacket invalid parameter: packet = 0x0")});
}

// The counters of a session that received only: line 2 alone, with every
// counter at its place and the time between the first and latest call.
TEST(Statistics, ReceivingSessionPrintsTheSecondLineAtDestruction) {
  RecordingSink sink;
  // The source ID is above the signed 32-bit maximum of 2147483647, so printing it as signed would
  // show a negative number.
  auto session = std::make_unique<CMMRTPSessionBase>(&sink, 4000000000u);
  const Bytes a = Rtp(1, 10, Payload(0x41, 10, 1));
  const Bytes b = Rtp(2, 10, Payload(0x41, 30, 2));
  Feed(*session, XorFec(7, 10, 1, 0xC00000, {a, b}), 100);  // 54 bytes, kept
  Feed(*session, a, 150);                                     // 22 bytes; rebuilds 2
  Feed(*session, a, 160);                                     // duplicate
  // Counts as a received packet and adds its bare 12-byte header, but raises neither the media nor
  // the FEC counter. The byte total is 54 + 22 + 22 + 12 = 110, and the time runs from 100 to
  // 2100.
  Feed(*session, Rtp(3, 10, {}, 96), 2100);                   // unknown type
  tevrtp_test::ClearTraceLines();
  // Destruction writes the line, so the trace is cleared just before it. The 40 delivered bytes
  // are the 10 of packet 1 and the 30 of the rebuilt packet 2; the duplicate adds none.
  session.reset();
  EXPECT_EQ(Lines(), Lines_t{Info(
                         "CMMRTPSessionBase::displayStatisticInfo SourceID = 4000000000, ReceivedTime = 2000 ms, "
                         "ReceivedPacketNumber = 4, ReceivedPacketBytes = 110, ReceivedMediaPacketNumber = 2, "
                         "ReceivedValidMediaPacketNumber = 1, ReceivedFECPacketNumber = 1, "
                         "ReceivedValidFECPacketNumber = 1, RecoveredMediaPacketNumber = 1, DeliveredDataBytes = 40")});
  EXPECT_EQ(sink.got.size(), 2u);
}

TEST(Statistics, LinesFollowTheirOwnCounters) {
  struct Case {
    unsigned int createdMedia, createdFec, received;
    Lines_t lines;
  };
  // The first line depends on the media count alone: three created FEC packets without media print
  // nothing. The second needs a received packet, and its other values stay 0 because the counter
  // is set by hand.
  const Case cases[] = {
      {0, 0, 0, {}},
      {0, 3, 0, {}},
      {2, 3, 0,
       {Info("CMMRTPSessionBase::displayStatisticInfo SourceID = 5, CreatedMediaPacketNumber = 2, "
             "CreatedFECPacketNumber = 3")}},
      {2, 0, 1,
       {Info("CMMRTPSessionBase::displayStatisticInfo SourceID = 5, CreatedMediaPacketNumber = 2, "
             "CreatedFECPacketNumber = 0"),
        Info("CMMRTPSessionBase::displayStatisticInfo SourceID = 5, ReceivedTime = 0 ms, ReceivedPacketNumber = 1, "
             "ReceivedPacketBytes = 0, ReceivedMediaPacketNumber = 0, ReceivedValidMediaPacketNumber = 0, "
             "ReceivedFECPacketNumber = 0, ReceivedValidFECPacketNumber = 0, RecoveredMediaPacketNumber = 0, "
             "DeliveredDataBytes = 0")}},
  };
  for (const Case& c : cases) {
    CMMRTPSessionBase session(nullptr, 5);
    session.CreatedMediaPacketNumber = c.createdMedia;
    session.CreatedFECPacketNumber = c.createdFec;
    session.ReceivedPacketNumber = c.received;
    tevrtp_test::ClearTraceLines();
    session.displayStatisticInfo();
    EXPECT_EQ(Lines(), c.lines) << c.createdMedia << " " << c.createdFec << " " << c.received;
    // Cleared so that the destructor at the end of this pass prints nothing into the shared trace.
    // The FEC count can stay, since it causes no line by itself.
    session.CreatedMediaPacketNumber = 0;
    session.ReceivedPacketNumber = 0;
  }
}

}  // namespace
}  // namespace rx_test
