// Reed-Solomon FEC generation: the RS header fields, the parity (checked by
// decoding it with the codec) and the refusals.
#include <algorithm>

#include "rs_fec.h"
#include "rtp_rs_packet.h"
#include "send_test_util.h"

namespace {

using send_test::Bytes;
using send_test::MakeMediaPacket;
using send_test::SessionTest;
using tevrtp_test::CapturedLine;

// Builds blocks of media packets with chosen sequence numbers and sizes, has the session compute
// RS packets over them, and checks the header fields and the parity. Make has to run before
// Generate, since it replaces the media and fec vectors that Generate passes on. ExpectDecodable
// then plays the receiver: it leaves out some media packets, fills the gap with parity and
// compares the rebuilt bytes with the originals, which are still in media. Two codes run side by
// side, one over the packet bytes and one over the packet sizes, because packets of different
// length share a block.
class RsFecTest : public SessionTest {
 protected:
  // media[i]: sequence number seqs[i], timestamp 5000 + i, packet size sizes[i].
  void Make(const std::vector<unsigned short>& seqs, const std::vector<int>& sizes, int m) {
    media = std::vector<CTevRtpPacket>(seqs.size());
    for (std::size_t i = 0; i < seqs.size(); ++i) {
      MakeMediaPacket(media[i], seqs[i], 5000 + static_cast<unsigned int>(i), sizes[i] - 12, static_cast<int>(i) + 3);
    }
    fec = std::vector<CRTPRSPacket>(static_cast<std::size_t>(m));
  }
  int Generate() {
    // An empty block still passes real arrays, so that only k is wrong.
    return session.CreateRsFecPackets(media.empty() ? &spare : media.data(), static_cast<int>(media.size()), fec.data(),
                                      static_cast<int>(fec.size()));
  }

  std::vector<CTevRtpPacket> media;
  std::vector<CRTPRSPacket> fec;
  CTevRtpPacket spare;
};

// Rebuilds the media positions in `missing` from the remaining media
// packets and as many FEC packets as needed, as a receiver would, and
// checks every rebuilt packet byte for byte and its decoded size.
void ExpectDecodable(std::vector<CTevRtpPacket>& media, std::vector<CRTPRSPacket>& fec,
                     const std::vector<int>& missing) {
  // The codec numbers its blocks 0 to k - 1 for media and k to n - 1 for parity; the index vector
  // below follows that numbering.
  const int k = static_cast<int>(media.size());
  const int n = k + static_cast<int>(fec.size());
  rs_param_* model = CRsFec::CreateRsModel(k, n);
  ASSERT_NE(model, nullptr);
  std::vector<unsigned char*> blocks;
  std::vector<int> sizes;
  std::vector<int> index;
  std::vector<Bytes> lengths;
  for (int i = 0; i < k; ++i) {
    if (std::find(missing.begin(), missing.end(), i) != missing.end()) continue;
    blocks.push_back(media[static_cast<std::size_t>(i)].get_buffer());
    sizes.push_back(media[static_cast<std::size_t>(i)].get_packet_size());
    index.push_back(i);
    const unsigned int size = static_cast<unsigned int>(sizes.back());
    // Sizes are coded as four bytes, low byte first. This has to match what the sender fed into
    // the size parity, or the decoded sizes come out wrong.
    lengths.push_back({static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                       static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)});
  }
  // Exactly k blocks are needed, so parity is added only until the gap is filled: with one loss
  // only fec[0] is used.
  for (std::size_t j = 0; blocks.size() < static_cast<std::size_t>(k) && j < fec.size(); ++j) {
    // The parity starts behind the 8-byte RS header.
    blocks.push_back(fec[j].get_payload_ptr() + 8);
    sizes.push_back(fec[j].get_payload_size() - 8);
    index.push_back(k + static_cast<int>(j));
    const unsigned short rl = fec[j].get_rs_recover_length();
    // The header carries only the lower 16 bits. The upper two bytes of every size are zero, so
    // their parity is zero too and can be filled in here.
    lengths.push_back({static_cast<std::uint8_t>(rl), static_cast<std::uint8_t>(rl >> 8), 0, 0});
  }
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(k));
  // Blocks differ in length, and a rebuilt packet can be as long as the longest of them.
  const int longest = *std::max_element(sizes.begin(), sizes.end());
  std::vector<Bytes> out(missing.size(), Bytes(static_cast<std::size_t>(longest)));
  std::vector<Bytes> outLengths(missing.size(), Bytes(4));
  std::vector<unsigned char*> outPtr;
  std::vector<unsigned char*> outLengthPtr;
  std::vector<unsigned char*> lengthPtr;
  for (Bytes& b : out) outPtr.push_back(b.data());
  for (Bytes& b : outLengths) outLengthPtr.push_back(b.data());
  for (Bytes& b : lengths) lengthPtr.push_back(b.data());
  std::vector<int> which = missing;
  const int count = static_cast<int>(missing.size());
  ASSERT_EQ(CRsFec::Decode(model, blocks.data(), sizes.data(), index.data(), outPtr.data(), which.data(), count), 0);
  // The same model and index rebuild the sizes. Without them a receiver could not tell where a
  // packet ends and its padding begins.
  ASSERT_EQ(CRsFec::Decode(model, lengthPtr.data(), 4, index.data(), outLengthPtr.data(), which.data(), count), 0);
  CRsFec::DeleteRsModel(model);
  for (std::size_t t = 0; t < missing.size(); ++t) {
    CTevRtpPacket& lost = media[static_cast<std::size_t>(missing[t])];
    const Bytes& l = outLengths[t];
    const int size = l[0] | (l[1] << 8) | (l[2] << 16) | (l[3] << 24);
    ASSERT_EQ(size, lost.get_packet_size()) << "position " << missing[t];
    EXPECT_EQ(Bytes(out[t].begin(), out[t].begin() + size), send_test::PacketOf(lost)) << "position " << missing[t];
    // Shorter packets enter the code as if extended with zeros, so everything behind the decoded
    // size must come back as zero.
    EXPECT_TRUE(std::all_of(out[t].begin() + size, out[t].end(), [](std::uint8_t b) { return b == 0; }));
  }
}

// The base is 65535, the first number in serial order, although 0 is numerically smaller. The
// timestamp is the latest of 5000, 5001 and 5002, and the parity is as long as the longest packet,
// 50 bytes.
TEST_F(RsFecTest, HeaderFieldsOverABlockAcrossTheWrap) {
  Make({65535, 0, 1}, {40, 50, 30}, 2);
  const unsigned short fecSeq = session.FECSequenceNumber;
  const unsigned short mediaSeq = session.MediaSequenceNumber;
  ASSERT_EQ(Generate(), 0);
  for (std::size_t j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    CRTPRSPacket& f = fec[j];
    EXPECT_EQ(f.get_version(), 2u);
    EXPECT_EQ(f.get_payload_type(), 111u);
    EXPECT_EQ(f.get_sync_source(), 0x11223344u);
    EXPECT_EQ(f.get_timestamp(), 5002u);
    EXPECT_EQ(f.get_sequence_number(), static_cast<unsigned short>(fecSeq + j));
    EXPECT_EQ(f.get_rs_sequence_number_base(), 65535);
    EXPECT_EQ(f.get_rs_mask(), 3);
    EXPECT_EQ(f.get_rs_count(), 2);
    EXPECT_EQ(f.get_rs_index(), j);
    EXPECT_EQ(f.get_packet_size(), 20 + 50);
    EXPECT_EQ(f.get_payload_size(), 8 + 50);
  }
  EXPECT_EQ(session.FECSequenceNumber, static_cast<unsigned short>(fecSeq + 2));
  EXPECT_EQ(session.CreatedFECPacketNumber, 2u);
  EXPECT_EQ(session.MediaSequenceNumber, mediaSeq);
  EXPECT_TRUE(Lines().empty());
}

// Every parity row of a one-source code is 1: the parity is the packet.
TEST_F(RsFecTest, OneSourceParityIsACopy) {
  Make({77}, {93}, 2);
  ASSERT_EQ(Generate(), 0);
  for (CRTPRSPacket& f : fec) {
    EXPECT_EQ(Bytes(f.get_payload_ptr() + 8, f.get_payload_ptr() + 8 + 93), send_test::PacketOf(media[0]));
    // The size parity is a copy as well, so the field holds the plain packet size.
    EXPECT_EQ(f.get_rs_recover_length(), 93);
  }
}

// Parity row (3, 2) of the (2, 3) code over the sizes 1000 = 0x03E8 and
// 600 = 0x0258: low bytes 3*E8 ^ 2*58 = 0x95, high bytes 3*03 ^ 2*02 = 0x01.
TEST_F(RsFecTest, LengthParityTravelsBigEndianInTheRsHeader) {
  Make({10, 11}, {1000, 600}, 1);
  ASSERT_EQ(Generate(), 0);
  // Products are taken in GF(256): 2 * E8 = 0x1D0, reduced by 0x11D to CD, so 3 * E8 = E8 ^ CD =
  // 25. With 2 * 58 = B0 this gives 25 ^ B0 = 95.
  EXPECT_EQ(fec[0].get_rs_recover_length(), 0x0195);
  EXPECT_EQ(fec[0].get_payload_ptr()[2], 0x01);
  EXPECT_EQ(fec[0].get_payload_ptr()[3], 0x95);
  EXPECT_EQ(fec[0].get_packet_size(), 1020);
}

TEST_F(RsFecTest, FecPacketsAreAsLongAsTheLongestMediaPacket) {
  Make({1, 2, 3}, {100, 60, 80}, 2);
  ASSERT_EQ(Generate(), 0);
  for (CRTPRSPacket& f : fec) {
    // 12 bytes of RTP header, 8 of RS header and 100 of parity; the payload size leaves out the
    // first 12.
    EXPECT_EQ(f.get_packet_size(), 120);
    EXPECT_EQ(f.get_payload_size(), 108);
  }
}

TEST_F(RsFecTest, TimestampIsTheSeriallyLatest) {
  Make({1, 2, 3}, {20, 20, 20}, 1);
  // 0x10 lies 32 ticks after 0xFFFFFFF0 across the wrap. A plain maximum would choose media[0],
  // and taking the last packet would choose 0x5.
  media[0].set_timestamp(0xFFFFFFF0u);
  media[1].set_timestamp(0x10u);
  media[2].set_timestamp(0x5u);
  ASSERT_EQ(Generate(), 0);
  EXPECT_EQ(fec[0].get_timestamp(), 0x10u);
}

// Any m losses among the k media packets are repairable from the parity.
TEST_F(RsFecTest, EveryPairOfLostPacketsIsRebuiltByTheCodec) {
  Make({300, 301, 302, 303}, {212, 13, 700, 64}, 2);
  ASSERT_EQ(Generate(), 0);
  // Covers each single loss and each pair, which is as much as two parity packets can repair. The
  // 13-byte packet is rebuilt from blocks far longer than itself.
  for (int a = 0; a < 4; ++a) {
    ExpectDecodable(media, fec, {a});
    for (int b = a + 1; b < 4; ++b) ExpectDecodable(media, fec, {a, b});
  }
}

TEST_F(RsFecTest, LargeBlockWithinTheLimitIsBuiltAndDecodable) {
  std::vector<unsigned short> seqs(250);
  std::vector<int> sizes(250);
  for (int i = 0; i < 250; ++i) {
    // The numbers wrap to 0 at i = 136, so the block also crosses the sequence number limit.
    seqs[static_cast<std::size_t>(i)] = static_cast<unsigned short>(65400 + i);
    sizes[static_cast<std::size_t>(i)] = 12 + (i * 13) % 90;
  }
  // 250 + 6 = 256 is the largest total that is accepted.
  Make(seqs, sizes, 6);
  ASSERT_EQ(Generate(), 0);
  EXPECT_EQ(fec[5].get_rs_mask(), 250);
  EXPECT_EQ(fec[5].get_rs_index(), 5);
  // Six losses use up all six parity packets. Position 0 is a packet of 12 bytes, a bare header.
  ExpectDecodable(media, fec, {0, 17, 100, 101, 200, 249});

  // One more parity packet makes 257, and the call is refused.
  fec = std::vector<CRTPRSPacket>(7);
  Lines();
  EXPECT_EQ(Generate(), -1);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateRsFecPackets total number of packet and fec is over 256.")};
  EXPECT_EQ(Lines(), expected);
}

struct BlockRefusal {
  std::vector<unsigned short> seqs;
  int result;
};

class RsBlockSpans : public RsFecTest, public ::testing::WithParamInterface<BlockRefusal> {};

// Only the span of the numbers is checked: a duplicate that keeps the span
// passes.
TEST_P(RsBlockSpans, MustCoverExactlyKNumbers) {
  const BlockRefusal& c = GetParam();
  Make(c.seqs, std::vector<int>(c.seqs.size(), 30), 1);
  const Bytes before = send_test::BufferOf(fec[0]);
  EXPECT_EQ(Generate(), c.result);
  std::vector<CapturedLine> expected;
  if (c.result != 0) {
    expected.push_back(Error("CMMRTPSessionBase::CreateRsFecPackets packet seq numbers are discontinuous."));
    EXPECT_EQ(send_test::BufferOf(fec[0]), before);
    EXPECT_EQ(session.CreatedFECPacketNumber, 0u);
  }
  EXPECT_EQ(Lines(), expected);
}

// The span from the lowest to the highest number must equal k. {10, 11, 13} spans 4 with three
// packets, and {65535, 1} spans 3 across the wrap with two. {12, 11, 10} passes because the order
// does not matter, and an empty block is refused with the same trace line.
INSTANTIATE_TEST_SUITE_P(Blocks, RsBlockSpans,
                         ::testing::Values(BlockRefusal{{10, 11, 13}, -1}, BlockRefusal{{10, 10, 12}, 0},
                                           BlockRefusal{{12, 11, 10}, 0}, BlockRefusal{{65535, 1}, -1},
                                           BlockRefusal{{}, -1}));

TEST_F(RsFecTest, NoFecPacketsBuildsNothing) {
  Make({1, 2}, {30, 30}, 0);
  const unsigned short fecSeq = session.FECSequenceNumber;
  // With m = 0 the fec vector is empty and may give a null pointer, which would be refused as a
  // bad argument. A real packet keeps the zero count as the only special thing.
  CRTPRSPacket unused;
  EXPECT_EQ(session.CreateRsFecPackets(media.data(), 2, &unused, 0), 0);
  EXPECT_EQ(session.FECSequenceNumber, fecSeq);
  EXPECT_EQ(session.CreatedFECPacketNumber, 0u);
  EXPECT_EQ(unused.get_packet_size(), 0);
}

TEST_F(RsFecTest, BadArgumentsAreRefused) {
  Make({1, 2}, {30, 30}, 1);
  EXPECT_EQ(session.CreateRsFecPackets(nullptr, 2, fec.data(), 1), -1);
  EXPECT_EQ(session.CreateRsFecPackets(media.data(), 2, nullptr, 1), -1);
  // Only a negative number is an error here; zero is accepted, as the test above shows.
  EXPECT_EQ(session.CreateRsFecPackets(media.data(), 2, fec.data(), -1), -1);
  const std::string prefix = "CMMRTPSessionBase::CreateRsFecPackets invalid parameter: ";
  const std::vector<CapturedLine> expected = {
      Error(prefix + "pPacket = 0x0, pFecPacket = " + send_test::Ptr(fec.data())),
      Error(prefix + "pPacket = " + send_test::Ptr(media.data()) + ", pFecPacket = 0x0"),
      Error(prefix + "fecNum = -1"),
  };
  EXPECT_EQ(Lines(), expected);
}

// rs_recover_length restores 16 bits of a size: longer packets are refused.
TEST_F(RsFecTest, PacketsBeyondTheLengthFieldAreRefused) {
  CTevRtpPacket big(65536);
  // The buffer has room even for the 65536-byte case, so the refusal below can only come from the
  // 16-bit size field.
  CRTPRSPacket bigFec(20 + 65536);
  MakeMediaPacket(big, 1, 1, 65535 - 12, 0);
  EXPECT_EQ(session.CreateRsFecPackets(&big, 1, &bigFec, 1), 0);
  EXPECT_EQ(bigFec.get_rs_recover_length(), 65535);
  MakeMediaPacket(big, 1, 1, 65536 - 12, 0);
  EXPECT_EQ(session.CreateRsFecPackets(&big, 1, &bigFec, 1), -1);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateRsFecPackets packet size is over 65535, index = 0, packetSize = 65536")};
  EXPECT_EQ(Lines(), expected);
}

// Every FEC packet must hold 20 + S bytes; the check covers all of them
// before the first is written.
TEST_F(RsFecTest, FecPacketTooSmallIsRefusedBeforeAnyIsWritten) {
  Make({1, 2}, {100, 30}, 0);
  // The longest packet has 100 bytes, so 20 + 100 = 120 are needed. The first buffer just fits and
  // the second is one byte short, which would leave the first one written if the check ran packet
  // by packet.
  CRTPRSPacket fecs[2] = {120, 119};
  const Bytes before0 = send_test::BufferOf(fecs[0]);
  const Bytes before1 = send_test::BufferOf(fecs[1]);
  const unsigned short fecSeq = session.FECSequenceNumber;
  EXPECT_EQ(session.CreateRsFecPackets(media.data(), 2, fecs, 2), -1);
  EXPECT_EQ(send_test::BufferOf(fecs[0]), before0);
  EXPECT_EQ(send_test::BufferOf(fecs[1]), before1);
  EXPECT_EQ(session.FECSequenceNumber, fecSeq);
  const std::vector<CapturedLine> expected = {Error(
      "CMMRTPSessionBase::CreateRsFecPackets fec packet buffer is too small, index = 1, bufferSize = 119, needSize = "
      "120")};
  EXPECT_EQ(Lines(), expected);

  // The exact size is enough; no spare byte is asked for.
  CRTPRSPacket exact[2] = {120, 120};
  EXPECT_EQ(session.CreateRsFecPackets(media.data(), 2, exact, 2), 0);
}

}  // namespace
