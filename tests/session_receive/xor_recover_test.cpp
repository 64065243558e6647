// XOR FEC recovery (RFC 2733 parity): what is rebuilt, when the FEC packet
// is kept, and the refusal of lengths a damaged FEC packet claims.
#include <gtest/gtest.h>

#include <memory>

#include "session_base.h"
#include "receive_test_util.h"
#include "rtp_fec_packet.h"

namespace rx_test {
namespace {

using Lines_t = std::vector<tevrtp_test::CapturedLine>;

class XorRecoverTest : public ::testing::Test {
 protected:
  XorRecoverTest() : session(&sink, 7) { tevrtp_test::ClearTraceLines(); }

  // Puts a media datagram straight into the media store.
  void Store(const Bytes& d) {
    auto* p = new CTevRtpPacket(const_cast<unsigned char*>(d.data()), static_cast<int>(d.size()));
    session.storeMediaPacket(p->get_sequence_number(), p);
  }
  static std::unique_ptr<CRTPFECPacket> Fec(Bytes d) {
    return std::make_unique<CRTPFECPacket>(d.data(), static_cast<int>(d.size()));
  }

  RecordingSink sink;
  CMMRTPSessionBase session;
};

// 11 carries a CSRC, the marker and the shortest payload; the FEC packet
// carries another SSRC, which the rebuilt packet takes.
TEST_F(XorRecoverTest, RebuildsTheOneMissingPacketByteForByte) {
  const Bytes a = Rtp(10, 1000, Payload(0x41, 40, 1));
  Bytes b = Rtp(11, 1004, Payload(0x42, 9, 2), kMediaPt, true);
  b[0] = 0x81;  // one CSRC: the first four payload bytes become the CSRC
  const Bytes c = Rtp(12, 1008, Payload(0x43, 25, 3));
  Bytes fecBytes = XorFec(3, 1008, 10, 0xE00000, {a, b, c});
  fecBytes[8] = 0xFE;  // SSRC of the FEC packet differs from the media's
  Store(a);
  Store(c);
  auto fec = Fec(fecBytes);
  int keep = 5;
  session.recoverPacketWithXORFEC(fec.get(), &keep);
  EXPECT_EQ(keep, 0);
  ASSERT_NE(session.receiveStore().Recovered(11), nullptr);
  CTevRtpPacket* r = session.receiveStore().Recovered(11);
  EXPECT_EQ(r->get_buffer_size(), static_cast<int>(fecBytes.size()) - 12);
  EXPECT_EQ(r->get_packet_size(), static_cast<int>(b.size()));
  EXPECT_EQ(r->get_header_size(), 16);
  EXPECT_EQ(r->get_payload_size(), static_cast<int>(b.size()) - 16);
  Bytes expected = b;
  expected[8] = 0xFE;
  EXPECT_EQ(Bytes(r->get_buffer(), r->get_buffer() + r->get_packet_size()), expected);
  EXPECT_EQ(Bytes(r->get_buffer() + r->get_packet_size(), r->get_buffer() + r->get_buffer_size()),
            Bytes(r->get_buffer_size() - r->get_packet_size(), 0));
  EXPECT_EQ(Lines(), Lines_t{Info("CMMRTPSessionBase::recoverPacketWithXORFEC recoveredSeq = 11, recoveredTS = 1004, "
                                  "sourceID = 7")});
}

TEST_F(XorRecoverTest, TwoMissingKeepsTheFecPacketUntilOneArrives) {
  const Bytes a = Rtp(10, 1, Payload(0x41, 10, 1));
  const Bytes b = Rtp(11, 1, Payload(0x41, 12, 2));
  const Bytes c = Rtp(12, 1, Payload(0x41, 14, 3));
  Feed(session, a, 0);
  EXPECT_EQ(Feed(session, XorFec(3, 1, 10, 0xE00000, {a, b, c}), 0), 0);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
  EXPECT_NE(session.receiveStore().Fec(3), nullptr);
  Feed(session, c, 1);
  EXPECT_EQ(sink.Seqs(), (std::vector<std::uint16_t>{10, 12, 11}));
  EXPECT_EQ(sink.got[2].payload, Payload(0x41, 12, 2));
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
}

TEST_F(XorRecoverTest, NothingMissingOrNothingProtectedBuildsNothing) {
  const Bytes a = Rtp(10, 1, Payload(0x41, 10, 1));
  Store(a);
  for (std::uint32_t mask : {0x800000u, 0u}) {
    auto fec = Fec(XorFec(3, 1, 10, mask, {a}));
    int keep = 5;
    session.recoverPacketWithXORFEC(fec.get(), &keep);
    EXPECT_EQ(keep, 0) << mask;
    EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u) << mask;
  }
  EXPECT_TRUE(Lines().empty());
}

TEST_F(XorRecoverTest, WindowWrapsPastSequenceNumber65535) {
  std::vector<Bytes> all;
  for (int i = 0; i < 10; ++i) all.push_back(Rtp(static_cast<std::uint16_t>(65530 + i), 9, Payload(0x41, 5 + i, i)));
  for (int i = 0; i < 10; ++i) {
    if (i != 8) Store(all[i]);  // 65530 + 8 = 2 is lost
  }
  auto fec = Fec(XorFec(3, 9, 65530, 0xFFC000, all));
  int keep = 5;
  session.recoverPacketWithXORFEC(fec.get(), &keep);
  EXPECT_EQ(keep, 0);
  ASSERT_NE(session.receiveStore().Recovered(2), nullptr);
  CTevRtpPacket* r = session.receiveStore().Recovered(2);
  EXPECT_EQ(Bytes(r->get_buffer(), r->get_buffer() + r->get_packet_size()), all[8]);
}

TEST_F(XorRecoverTest, SourceLongerThanTheFecPayloadIsCutWithWarning) {
  const Bytes a = Rtp(10, 1, Payload(0x41, 10, 1));
  const Bytes b = Rtp(11, 1, Payload(0x42, 10, 2));
  Bytes fecBytes = XorFec(3, 1, 10, 0xC00000, {a, b});
  // 10 is stored 30 bytes longer than it was protected; the length
  // recovery is set so that it still yields 11's length (10 ^ 40 ^ 34).
  Bytes longer = a;
  longer.insert(longer.end(), 30, 0x77);
  fecBytes[14] = 0;
  fecBytes[15] = 34;
  Store(longer);
  auto fec = Fec(fecBytes);
  int keep = 5;
  session.recoverPacketWithXORFEC(fec.get(), &keep);
  EXPECT_EQ(Lines(), (Lines_t{Warning("CMMRTPSessionBase::recoverPacket recovered packet size is too small, "
                                      "recoveredSeq = 11, recoveredLen = 10, recoverLen = 40"),
                              Info("CMMRTPSessionBase::recoverPacketWithXORFEC recoveredSeq = 11, recoveredTS = 1, "
                                   "sourceID = 7")}));
  // Only the first 10 bytes of the longer source entered the XOR.
  ASSERT_NE(session.receiveStore().Recovered(11), nullptr);
  CTevRtpPacket* r = session.receiveStore().Recovered(11);
  EXPECT_EQ(Bytes(r->get_buffer(), r->get_buffer() + r->get_packet_size()), b);
  EXPECT_EQ(keep, 0);
}

TEST_F(XorRecoverTest, PacketWaitingInTheRecoveredStoreCountsAsPresent) {
  const Bytes a = Rtp(10, 1, Payload(0x41, 10, 1));
  const Bytes b = Rtp(11, 1, Payload(0x42, 11, 2));
  session.storeRecoveredPacket(10, new CTevRtpPacket(const_cast<unsigned char*>(a.data()), static_cast<int>(a.size())));
  auto fec = Fec(XorFec(3, 1, 10, 0xC00000, {a, b}));
  int keep = 5;
  session.recoverPacketWithXORFEC(fec.get(), &keep);
  ASSERT_NE(session.receiveStore().Recovered(11), nullptr);
  CTevRtpPacket* r = session.receiveStore().Recovered(11);
  EXPECT_EQ(Bytes(r->get_buffer(), r->get_buffer() + r->get_packet_size()), b);
}

// Length recovery values that no consistent FEC packet carries: a packet
// larger than the room behind the FEC header, or shorter than the header
// its own recovered CC asks for. Neither is built, stored or delivered.
TEST_F(XorRecoverTest, DamagedLengthRecoveryIsRefused) {
  const Bytes a = Rtp(10, 1, Payload(0x41, 10, 1));
  const Bytes b = Rtp(11, 1, Payload(0x42, 10, 2));
  Bytes tooLong = XorFec(3, 1, 10, 0xC00000, {a, b});
  tooLong[15] ^= 0x40;  // claims 64 + 10 bytes in a 10-byte room
  Bytes shortOfHeader = XorFec(4, 1, 10, 0xC00000, {a, b});
  shortOfHeader[0] ^= 0x0F;  // recovered CC 15: a 72-byte header in 22 bytes
  Feed(session, a, 0);
  Lines();
  EXPECT_EQ(Feed(session, tooLong, 1), 0);
  EXPECT_EQ(Feed(session, shortOfHeader, 2), 0);
  EXPECT_EQ(Lines(), (Lines_t{Warning("CMMRTPSessionBase::recoverPacket recovered length is invalid, "
                                      "recoveredSeq = 11, recoveredLen = 74, roomLen = 10, headerSize = 12"),
                              Warning("CMMRTPSessionBase::recoverPacket recovered length is invalid, "
                                      "recoveredSeq = 11, recoveredLen = 10, roomLen = 10, headerSize = 72")}));
  EXPECT_EQ(session.receiveStore().Media(11), nullptr);
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
  EXPECT_EQ(session.RecoveredMediaPacketNumber, 0u);
  EXPECT_EQ(sink.Seqs(), std::vector<std::uint16_t>{10});
}

// The rebuilt packet's X bit and extension length come out of the parity:
// a length that wraps the header size to 12 would leave the length field in
// the payload, so the packet is refused.
TEST_F(XorRecoverTest, RebuiltExtensionLengthThatWrapsIsRefused) {
  const Bytes a = Rtp(10, 1, Payload(0x41, 10, 1));
  const Bytes b = Rtp(11, 1, {0xBE, 0xDE, 0xFF, 0xFF, 0x41, 0x42});
  Bytes fecBytes = XorFec(3, 1, 10, 0xC00000, {a, b});
  fecBytes[0] ^= 0x10;  // X recovery: the rebuilt 11 claims an extension
  Store(a);
  auto fec = Fec(fecBytes);
  int keep = 5;
  session.recoverPacketWithXORFEC(fec.get(), &keep);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
  EXPECT_EQ(keep, 0);
  EXPECT_EQ(Lines(), Lines_t{Warning("CMMRTPSessionBase::recoverPacket recovered length is invalid, "
                                     "recoveredSeq = 11, recoveredLen = 6, roomLen = 10, headerSize = 12")});
}

TEST_F(XorRecoverTest, NullFecPacketsAreReported) {
  int keep = 5;
  session.recoverPacketWithFEC(nullptr, &keep);
  EXPECT_EQ(keep, 0);
  keep = 5;
  session.recoverPacketWithXORFEC(nullptr, &keep);
  EXPECT_EQ(keep, 0);
  EXPECT_EQ(session.recoverPacket(11, nullptr), nullptr);
  EXPECT_EQ(Lines(), (Lines_t{Error("CMMRTPSessionBase::recoverPacketWithFEC invalid parameter: fecPacket = 0x0"),
                              Error("CMMRTPSessionBase::recoverPacketWithXORFEC invalid parameter: fecPacket = 0x0"),
                              Error("CMMRTPSessionBase::recoverPacket invalid parameter: fecPacket = 0x0")}));
}

TEST_F(XorRecoverTest, OtherPayloadTypesAreNotRecoveryPackets) {
  Bytes d = Rtp(10, 1, Payload(0x41, 20, 1));
  CTevRtpPacket p(d.data(), static_cast<int>(d.size()));
  int keep = 5;
  session.recoverPacketWithFEC(&p, &keep);
  EXPECT_EQ(keep, 0);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
}

}  // namespace
}  // namespace rx_test
