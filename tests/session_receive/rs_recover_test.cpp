// Reed-Solomon FEC recovery: one decoding per block, the positions used,
// the checks on parity lengths and sequence numbers, and the refusal of
// decoded sizes that inconsistent FEC data claims.
#include <gtest/gtest.h>

#include <memory>

#include "session_base.h"
#include "receive_test_util.h"

namespace rx_test {
namespace {

using Lines_t = std::vector<tevrtp_test::CapturedLine>;

class RsRecoverTest : public ::testing::Test {
 protected:
  RsRecoverTest() : session(&sink, 9) { tevrtp_test::ClearTraceLines(); }

  static CTevRtpPacket* Packet(const Bytes& d) {
    return new CTevRtpPacket(const_cast<unsigned char*>(d.data()), static_cast<int>(d.size()));
  }
  void StoreMedia(const Bytes& d) {
    CTevRtpPacket* p = Packet(d);
    session.storeMediaPacket(p->get_sequence_number(), p);
  }
  void StoreFec(const Bytes& d) {
    CTevRtpPacket* p = Packet(d);
    session.receiveStore().PutFec(p->get_sequence_number(), p, tevrtp::FecWait{});
  }
  Bytes Rebuilt(std::uint16_t seq) {
    CTevRtpPacket* r = session.receiveStore().Recovered(seq);
    return Bytes(r->get_buffer(), r->get_buffer() + r->get_packet_size());
  }
  // Runs recovery with F = d as the receive path would, F not yet stored.
  int Recover(const Bytes& d) {
    std::unique_ptr<CTevRtpPacket> f(Packet(d));
    int keep = 5;
    session.recoverPacketWithRSFEC(f.get(), &keep);
    return keep;
  }

  // Media of different sizes so that a rebuilt packet shorter than the
  // block's longest shows its own size.
  static std::vector<Bytes> Block(std::uint16_t base, int k) {
    std::vector<Bytes> media;
    for (int i = 0; i < k; ++i) {
      media.push_back(Rtp(static_cast<std::uint16_t>(base + i), 3000, Payload(0x41, 30 - 7 * i, i), kMediaPt,
                          i == k - 1));
    }
    return media;
  }

  RecordingSink sink;
  CMMRTPSessionBase session;
};

// k = 4, m = 2 over 65534, 65535, 0, 1; 65534 and 0 are lost. The second
// FEC packet's arrival rebuilds both in one decoding; the merge takes them
// in numeric order, 0 before 65534.
TEST_F(RsRecoverTest, SecondFecPacketRebuildsBothLostPacketsAtOnce) {
  const std::vector<Bytes> media = Block(65534, 4);
  const std::vector<Bytes> fec = RsFec(500, 3000, 65534, media, 2);
  Feed(session, media[1], 0);
  Feed(session, media[3], 1);
  Feed(session, fec[0], 2);
  EXPECT_NE(session.receiveStore().Fec(500), nullptr);
  EXPECT_TRUE(Lines().empty());
  Feed(session, fec[1], 3);
  EXPECT_EQ(Lines(), (Lines_t{Info("CMMRTPSessionBase::recoverPacketWithRSFEC recoveredSeq = 65534, recoveredTS = "
                                   "3000, sourceID = 9"),
                              Info("CMMRTPSessionBase::recoverPacketWithRSFEC recoveredSeq = 0, recoveredTS = 3000, "
                                   "sourceID = 9")}));
  EXPECT_EQ(sink.Seqs(), (std::vector<std::uint16_t>{65535, 1, 0, 65534}));
  EXPECT_EQ(Concat({Rtp(0, 3000, {}), sink.got[2].payload}).size(), media[2].size());
  EXPECT_EQ(sink.got[2].payload, Payload(0x41, 30 - 14, 2));
  EXPECT_EQ(sink.got[3].payload, Payload(0x41, 30, 0));
  EXPECT_EQ(session.RecoveredMediaPacketNumber, 2u);
  // 501 was not kept; 500 saw nothing missing on the re-scan and went.
  EXPECT_EQ(session.receiveStore().FecCount(), 0u);
  EXPECT_TRUE(session.receiveStore().Frame(3000u)->fecSeqList.empty());
}

TEST_F(RsRecoverTest, TooFewPositionsKeepTheFecPacket) {
  const std::vector<Bytes> media = Block(100, 4);
  const std::vector<Bytes> fec = RsFec(500, 3000, 100, media, 2);
  StoreMedia(media[3]);
  StoreFec(fec[0]);
  EXPECT_EQ(Recover(fec[1]), 1);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
}

TEST_F(RsRecoverTest, WholeBlockPresentNeedsNoDecoding) {
  const std::vector<Bytes> media = Block(100, 3);
  for (const Bytes& m : media) StoreMedia(m);
  EXPECT_EQ(Recover(RsFec(500, 3000, 100, media, 1)[0]), 0);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
  EXPECT_TRUE(Lines().empty());
}

// F has rs_index 1 and number 501: its sibling 500 comes from the FEC
// store. A third, damaged parity packet (502) is available too, but only
// the first two in index order are used, so the rebuild is exact.
TEST_F(RsRecoverTest, UsesTheFirstAvailableParityPacketsInIndexOrder) {
  const std::vector<Bytes> media = Block(100, 4);
  std::vector<Bytes> fec = RsFec(500, 3000, 100, media, 3);
  for (std::size_t i = 20; i < fec[2].size(); ++i) fec[2][i] ^= 0x5A;
  StoreMedia(media[2]);
  StoreMedia(media[3]);
  StoreFec(fec[0]);
  StoreFec(fec[2]);
  EXPECT_EQ(Recover(fec[1]), 0);
  EXPECT_EQ(Rebuilt(100), media[0]);
  EXPECT_EQ(Rebuilt(101), media[1]);
}

// A sibling parity block of another length than F's: a longer one shows in
// the largest length, a shorter one would be decoded as if zero-padded and
// corrupt the rebuilt packets, so it is refused the same way.
TEST_F(RsRecoverTest, ParityOfAnotherLengthIsDubitable) {
  const std::vector<Bytes> media = Block(100, 4);
  const std::vector<Bytes> fec = RsFec(500, 3000, 100, media, 2);
  for (int delta : {3, -3}) {
    SCOPED_TRACE(delta);
    Bytes sibling = fec[0];
    sibling.resize(static_cast<std::size_t>(static_cast<int>(sibling.size()) + delta));
    StoreMedia(media[1]);
    StoreMedia(media[2]);
    StoreFec(sibling);
    EXPECT_EQ(Recover(fec[1]), 0);
    EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
    EXPECT_EQ(Lines(), Lines_t{Warning("CMMRTPSessionBase::recoverPacketWithRSFEC fec payoad size is dubitable, "
                                       "fecPayloadSize = 42, maxPacketLen = 35, maxFecPayloadLen = " +
                                       std::to_string(delta > 0 ? 45 : 42))});
    session.releaseAllPackets();
  }
}

// The generator was given the block out of order: positions 0 and 1 hold
// 101 and 100. Both rebuilt packets carry the other's number.
TEST_F(RsRecoverTest, RebuiltPacketsWithUnexpectedNumbersAreReleased) {
  std::vector<Bytes> media = Block(100, 4);
  std::swap(media[0], media[1]);
  const std::vector<Bytes> fec = RsFec(500, 3000, 100, media, 2);
  StoreMedia(media[2]);
  StoreMedia(media[3]);
  StoreFec(fec[0]);
  EXPECT_EQ(Recover(fec[1]), 0);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
  EXPECT_EQ(Lines(),
            (Lines_t{Warning("CMMRTPSessionBase::recoverPacketWithRSFEC recover seq number is differ with request, "
                             "recoveredSeq = 101, requestSeq = 100"),
                     Warning("CMMRTPSessionBase::recoverPacketWithRSFEC recover seq number is differ with request, "
                             "recoveredSeq = 100, requestSeq = 101"),
                     Warning("CMMRTPSessionBase::recoverPacketWithRSFEC recover seq number is differ with request, "
                             "fecSeq = 501, fecIndex = 1, fecBaseSeq = 500, fecNum = 2, packetBaseSeq = 100, "
                             "packetNum = 4")}));
}

// RS headers that point anywhere: sizes over 256 blocks, empty blocks, no
// parity, an index beyond the count, and a parity position held by an XOR
// packet. None reads outside a packet; none rebuilds anything.
struct HeaderCase {
  const char* name;
  std::uint8_t k, m, index;
  bool xorAtSibling;
  int keep;
  Lines_t lines;
};

class RsHeaderTest : public RsRecoverTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(RsHeaderTest, RefusesOrWaitsWithoutRebuilding) {
  const HeaderCase& c = GetParam();
  const std::vector<Bytes> media = Block(100, 4);
  std::vector<Bytes> fec = RsFec(500, 3000, 100, media, 2);
  StoreMedia(media[2]);
  StoreMedia(media[3]);
  if (c.xorAtSibling) StoreFec(XorFec(500, 3000, 100, 0x300000, {media[2], media[3]}));
  Bytes f = fec[1];
  f[16] = c.index;
  f[17] = c.m;
  f[18] = c.k;
  EXPECT_EQ(Recover(f), c.keep);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
  EXPECT_EQ(Lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RsHeaderTest,
    ::testing::Values(
        HeaderCase{"over256", 200, 57, 1, false, 0,
                   {Warning("CMMRTPSessionBase::recoverPacketWithRSFEC total number of packet and fec is over 256.")}},
        HeaderCase{"k255m2", 255, 2, 1, false, 0,
                   {Warning("CMMRTPSessionBase::recoverPacketWithRSFEC total number of packet and fec is over 256.")}},
        HeaderCase{"noMedia", 0, 2, 1, false, 0, {}},
        HeaderCase{"noParity", 4, 0, 1, false, 1, {}},
        HeaderCase{"indexBeyondCount", 4, 2, 9, false, 1, {}},
        HeaderCase{"xorPacketAtSibling", 4, 2, 1, true, 1, {}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Decoded sizes beyond the output buffer or below a fixed header, and a
// decoded header longer than the decoded packet: the position is skipped
// with a warning; nothing is read past the decoded bytes.
TEST_F(RsRecoverTest, InconsistentDecodedSizesAreSkipped) {
  const Bytes a = Rtp(100, 3000, Payload(0x41, 20, 1));
  // k = 1: the parity is the packet itself and rs_recover_length its size.
  Bytes tooLong = RsFec(500, 3000, 100, {a}, 1)[0];
  tooLong[14] = 0x01;  // 256 + 32 bytes claimed behind a 32-byte parity block
  Bytes tooShort = RsFec(501, 3000, 100, {a}, 1)[0];
  tooShort[14] = 0;
  tooShort[15] = 11;
  Bytes badHeader = RsFec(502, 3000, 100, {a}, 1)[0];
  badHeader[20] |= 0x0F;  // the rebuilt packet claims 15 CSRCs
  EXPECT_EQ(Recover(tooLong), 0);
  EXPECT_EQ(Recover(tooShort), 0);
  EXPECT_EQ(Recover(badHeader), 0);
  EXPECT_EQ(session.receiveStore().RecoveredCount(), 0u);
  EXPECT_EQ(Lines(), (Lines_t{Warning("CMMRTPSessionBase::recoverPacketWithRSFEC recovered length is invalid, "
                                      "requestSeq = 100, recoveredLen = 288, fecPayloadSize = 32"),
                              Warning("CMMRTPSessionBase::recoverPacketWithRSFEC recovered length is invalid, "
                                      "requestSeq = 100, recoveredLen = 11, fecPayloadSize = 32"),
                              Warning("CMMRTPSessionBase::recoverPacketWithRSFEC recovered header exceeds its size, "
                                      "requestSeq = 100, recoveredLen = 32, headerSize = 72")}));
}

TEST_F(RsRecoverTest, NullFecPacketIsReported) {
  int keep = 5;
  session.recoverPacketWithRSFEC(nullptr, &keep);
  EXPECT_EQ(keep, 0);
  EXPECT_EQ(Lines(), Lines_t{Error("CMMRTPSessionBase::recoverPacketWithRSFEC invalid parameter: fecPacket = 0x0")});
}

}  // namespace
}  // namespace rx_test
