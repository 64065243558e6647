// One fragmented NAL unit from sender to receiver, both made by the
// exported factory of the shared library: FU-A over several packets,
// protected by XOR or Reed-Solomon FEC, with fragments lost on the way and
// rebuilt, delivered as one complete unit, and finally expired.
#include <gtest/gtest.h>

#include <memory>

#include "receive_test_util.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_session.h"

namespace rx_test {
namespace {

using Lines_t = std::vector<tevrtp_test::CapturedLine>;

constexpr unsigned int kTs = 90000;
constexpr unsigned int kReceiverSsrc = 0x2222;

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};
using Session = std::unique_ptr<ITevRTPSession, SessionDeleter>;

Session Create(ITevRTPSessionSink* sink, unsigned int ssrc) {
  ITevRTPSession* s = nullptr;
  CreateTevRTPSession(&s, sink, ssrc, 2);
  return Session(s);
}

Bytes Wire(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

std::uint16_t Seq(const Bytes& d) { return static_cast<std::uint16_t>((d[2] << 8) | d[3]); }

class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() : sender(Create(nullptr, 0x1111)), receiver(Create(&sink, kReceiverSsrc)) {
    EXPECT_NE(sender, nullptr);
    EXPECT_NE(receiver, nullptr);
    tevrtp_test::ClearTraceLines();
  }
  std::string Recovered(const char* how, std::uint16_t seq) {
    return std::string("CMMRTPSessionBase::") + how + " recoveredSeq = " + std::to_string(seq) +
           ", recoveredTS = " + std::to_string(kTs) + ", sourceID = " + std::to_string(kReceiverSsrc);
  }

  RecordingSink sink;
  Session sender;
  Session receiver;
  Bytes nal = Payload(0x65, 3000, 17);
};

TEST_F(EndToEndTest, FragmentedUnitWithOneLostFragmentRebuiltByXor) {
  // 1. Three FU-A packets with consecutive numbers, S in the first, E and
  //    the marker in the last.
  CTevRtpPacket packets[3];
  ASSERT_EQ(sender->CreateFuaPackets(kTs, static_cast<int>(nal.size()), nal.data(), 3, packets), 0);
  const Bytes p0 = Wire(packets[0]), p1 = Wire(packets[1]), p2 = Wire(packets[2]);
  const std::uint16_t s = Seq(p0);
  ASSERT_EQ(Seq(p1), static_cast<std::uint16_t>(s + 1));
  ASSERT_EQ(Seq(p2), static_cast<std::uint16_t>(s + 2));
  EXPECT_EQ(p0[13], 0x85);
  EXPECT_EQ(p2[13], 0x45);
  EXPECT_EQ(p2[1] & 0x80, 0x80);
  // 2. One XOR FEC packet: payload type 110, SN base s, mask 0xE00000.
  CRTPFECPacket fecPacket;
  ASSERT_EQ(sender->CreateXorFecPackets(packets, 3, 0x7, &fecPacket), 0);
  const Bytes fec = Wire(fecPacket);
  EXPECT_EQ(fec[1] & 0x7F, kXorPt);
  EXPECT_EQ(Seq(Bytes(fec.begin() + 10, fec.end())), s);  // SN base at offset 12
  EXPECT_EQ((Bytes{fec[17], fec[18], fec[19]}), (Bytes{0xE0, 0x00, 0x00}));
  tevrtp_test::ClearTraceLines();

  // 3. s and s + 2 arrive: stored, nothing complete, nothing delivered.
  EXPECT_EQ(Feed(*receiver, p0, 1000), 0);
  EXPECT_EQ(Feed(*receiver, p2, 1001), 0);
  EXPECT_TRUE(sink.got.empty());
  // 4./5. The FEC packet rebuilds s + 1; the unit is complete and goes out
  //    whole: start code, the rebuilt NAL header, all fragment bytes.
  EXPECT_EQ(Feed(*receiver, fec, 1002), 0);
  EXPECT_EQ(Lines(), Lines_t{Info(Recovered("recoverPacketWithXORFEC", static_cast<std::uint16_t>(s + 1)))});
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].seq, s);
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
  EXPECT_EQ(sink.got[0].payload, WithStartCode(nal));
  EXPECT_EQ(receiver->ForceHandoverFrame(kTs), 1);

  // 6. More than 5000 ms after the frame record was made, the expiry after
  //    a later media packet drops the frame and its three packets: the
  //    same fragments are new again and make the unit once more.
  Feed(*receiver, Rtp(9, kTs + 3000, {0x41}), 6000);
  EXPECT_EQ(receiver->ForceHandoverFrame(kTs), 1);  // still there, all delivered
  Feed(*receiver, Rtp(10, kTs + 3000, {0x41}), 6001);
  EXPECT_EQ(receiver->ForceHandoverFrame(kTs), 1);  // gone
  sink.got.clear();
  for (const Bytes* p : {&p0, &p1, &p2}) Feed(*receiver, *p, 6002);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, WithStartCode(nal));

  Lines();
  receiver.reset();
  const unsigned int bytes = static_cast<unsigned int>(p0.size() * 2 + p2.size() * 2 + p1.size() + fec.size() + 26);
  EXPECT_EQ(Lines(), Lines_t{Info("CMMRTPSessionBase::displayStatisticInfo SourceID = 8738, ReceivedTime = 5002 ms, "
                                  "ReceivedPacketNumber = 8, ReceivedPacketBytes = " +
                                  std::to_string(bytes) +
                                  ", ReceivedMediaPacketNumber = 7, ReceivedValidMediaPacketNumber = 7, "
                                  "ReceivedFECPacketNumber = 1, ReceivedValidFECPacketNumber = 1, "
                                  "RecoveredMediaPacketNumber = 1, DeliveredDataBytes = " +
                                  std::to_string(2 * (nal.size() + 4) + 2 * 5) + "")});
}

// k = 4, m = 2: the two middle fragments are lost; the first FEC packet is
// kept, the second makes k positions and both are rebuilt in one decoding.
TEST_F(EndToEndTest, FragmentedUnitWithTwoLostFragmentsRebuiltByReedSolomon) {
  CTevRtpPacket packets[4];
  ASSERT_EQ(sender->CreateFuaPackets(kTs, static_cast<int>(nal.size()), nal.data(), 4, packets), 0);
  CRTPRSPacket fecPackets[2];
  ASSERT_EQ(sender->CreateRsFecPackets(packets, 4, fecPackets, 2), 0);
  const std::uint16_t s = packets[0].get_sequence_number();
  tevrtp_test::ClearTraceLines();

  Feed(*receiver, Wire(packets[0]), 10);
  Feed(*receiver, Wire(packets[3]), 11);
  Feed(*receiver, Wire(fecPackets[0]), 12);
  EXPECT_TRUE(sink.got.empty());
  EXPECT_TRUE(Lines().empty());
  Feed(*receiver, Wire(fecPackets[1]), 13);
  EXPECT_EQ(Lines(), (Lines_t{Info(Recovered("recoverPacketWithRSFEC", static_cast<std::uint16_t>(s + 1))),
                              Info(Recovered("recoverPacketWithRSFEC", static_cast<std::uint16_t>(s + 2)))}));
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].seq, s);
  EXPECT_EQ(sink.got[0].type, packet_type_complete);
  EXPECT_EQ(sink.got[0].payload, WithStartCode(nal));
  EXPECT_EQ(receiver->ForceHandoverFrame(kTs), 1);
}

// Without a sink, and with one that ignores what it gets, the same input
// leaves the same stored state behind: the forced handover still finds the
// unit undelivered only where no sink marked it.
TEST_F(EndToEndTest, AbsentOrIdleSinkChangesNothingButDelivery) {
  CTevRtpPacket packets[3];
  sender->CreateFuaPackets(kTs, static_cast<int>(nal.size()), nal.data(), 3, packets);
  CRTPFECPacket fecPacket;
  sender->CreateXorFecPackets(packets, 3, 0x7, &fecPacket);
  IdleSink idle;
  Session none = Create(nullptr, 1);
  Session quiet = Create(&idle, 1);
  for (ITevRTPSession* r : {none.get(), quiet.get(), receiver.get()}) {
    Feed(*r, Wire(packets[0]), 0);
    Feed(*r, Wire(fecPacket), 1);
    Feed(*r, Wire(packets[2]), 2);
  }
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, WithStartCode(nal));
  // Rebuilt and stored in all three: a copy of the lost fragment is a duplicate.
  for (ITevRTPSession* r : {none.get(), quiet.get(), receiver.get()}) Feed(*r, Wire(packets[1]), 3);
  EXPECT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(quiet->ForceHandoverFrame(kTs), 1);
  EXPECT_EQ(receiver->ForceHandoverFrame(kTs), 1);
  EXPECT_EQ(none->ForceHandoverFrame(kTs), 0);
  EXPECT_EQ(none->ForceHandoverFrame(kTs), 0);
}

}  // namespace
}  // namespace rx_test
