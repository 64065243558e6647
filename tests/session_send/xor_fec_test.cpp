// XOR FEC generation: the RFC 2733 header fields, the parity bytes and the
// refusals.
#include <algorithm>
#include <string>

#include "rtp_fec_packet.h"
#include "send_test_util.h"

namespace {

using send_test::Bytes;
using send_test::MakeMediaPacket;
using send_test::SessionTest;
using tevrtp_test::CapturedLine;

// Holds the media packets and the FEC packet that a test generates into. A test calls Make, may
// then alter single header fields, and calls Generate; the parity can be read only after a
// successful generation, because its range ends at the packet size that generation sets.
class XorFecTest : public SessionTest {
 protected:
  // packets[i] gets sequence number seqs[i], timestamp 1000 + i and
  // payload_lens[i] payload bytes.
  void Make(const std::vector<unsigned short>& seqs, const std::vector<int>& payload_lens) {
    packets = std::vector<CTevRtpPacket>(seqs.size());
    for (std::size_t i = 0; i < seqs.size(); ++i) {
      // The index is also the seed, so payloads differ and parity made from the wrong packet does
      // not pass by chance.
      MakeMediaPacket(packets[i], seqs[i], 1000 + static_cast<unsigned int>(i), payload_lens[i], static_cast<int>(i));
    }
  }
  // Bit i of the mask selects packets[i] by array position, not by sequence number.
  int Generate(unsigned int mask) {
    return session.CreateXorFecPackets(packets.data(), static_cast<int>(packets.size()), mask, &fec);
  }
  // The parity bytes behind the FEC header.
  Bytes Parity() { return Bytes(fec.get_buffer() + 24, fec.get_buffer() + fec.get_packet_size()); }

  std::vector<CTevRtpPacket> packets;
  // Reused by repeated Generate calls within a test, so the second result has to replace the first
  // completely.
  CRTPFECPacket fec;
};

// In serial order the numbers run 65534, 65535, 0, 1, so the base is neither the smallest value
// nor the first in the array. Offsets 0 to 3 from that base set the top four of the 24 mask bits,
// 0xF00000.
TEST_F(XorFecTest, BaseAndMaskFollowTheSeriallyEarliestNumberOverTheWrap) {
  Make({0, 65535, 1, 65534}, {10, 10, 10, 10});
  ASSERT_EQ(Generate(0xF), 0);
  EXPECT_EQ(fec.get_fec_sequence_number_base(), 65534);
  EXPECT_EQ(fec.get_fec_mask(), 0xF00000u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(XorFecTest, HeaderOfTheFecPacketItself) {
  Make({500, 501}, {20, 30});
  const unsigned short mediaSeq = session.MediaSequenceNumber;
  const unsigned short fecSeq = session.FECSequenceNumber;
  ASSERT_EQ(Generate(0x3), 0);
  // The second run shows that FEC packets count in their own sequence: it carries fecSeq + 1 and
  // leaves fecSeq + 2 as the next number, while the media number stays put.
  ASSERT_EQ(Generate(0x3), 0);
  EXPECT_EQ(fec.get_version(), 2u);
  EXPECT_EQ(fec.get_payload_type(), 110u);
  EXPECT_EQ(fec.get_sync_source(), 0x11223344u);
  EXPECT_EQ(fec.get_sequence_number(), static_cast<unsigned short>(fecSeq + 1));
  EXPECT_EQ(fec.get_timestamp(), 1001u);
  EXPECT_FALSE(fec.get_fec_extension_flag());
  EXPECT_EQ(session.FECSequenceNumber, static_cast<unsigned short>(fecSeq + 2));
  EXPECT_EQ(session.CreatedFECPacketNumber, 2u);
  EXPECT_EQ(session.MediaSequenceNumber, mediaSeq);
}

// Packets of 112 and 52 bytes: the parity is as long as the longer one's
// bytes after its fixed header, and its tail is those bytes unchanged.
TEST_F(XorFecTest, ParityAndLengthRecoveryOverPacketsOfTwoSizes) {
  Make({10, 11}, {100, 40});
  ASSERT_EQ(Generate(0x3), 0);
  // The 12-byte RTP header and the 12-byte FEC header come before the 100 parity bytes.
  EXPECT_EQ(fec.get_packet_size(), 124);
  const Bytes parity = Parity();
  ASSERT_EQ(parity.size(), 100u);
  const unsigned char* longer = packets[0].get_buffer();
  const unsigned char* shorter = packets[1].get_buffer();
  for (int i = 0; i < 100; ++i) {
    const unsigned char expected = i < 40 ? longer[12 + i] ^ shorter[12 + i] : longer[12 + i];
    ASSERT_EQ(parity[static_cast<std::size_t>(i)], expected) << i;
  }
  // Lengths are counted without the fixed header and combined by XOR, so 100 and 40 give 76 and
  // not a sum or maximum.
  EXPECT_EQ(fec.get_fec_recover_length(), 100 ^ 40);
  EXPECT_EQ(fec.get_fec_mask(), 0xC00000u);
}

// What a receiver does with exactly one packet missing: XOR the parity and
// recovery values with the present packets and get the missing one back.
TEST_F(XorFecTest, OneMissingPacketIsRebuiltFromTheOthers) {
  Make({7, 8, 9}, {33, 80, 5});
  // The marker and pad bits are made to differ between packets; with equal values a generator that
  // copied them from one packet could pass.
  packets[1].set_marker_flag(false);
  packets[2].set_pad_flag(true);
  ASSERT_EQ(Generate(0x7), 0);
  for (std::size_t missing = 0; missing < 3; ++missing) {
    SCOPED_TRACE(missing);
    Bytes body = Parity();
    // The recovered length starts as 33 ^ 80 ^ 5 = 116. With packet 1 missing, 116 ^ 33 ^ 5 gives
    // back 80.
    unsigned int length = fec.get_fec_recover_length();
    unsigned int ts = fec.get_fec_recover_timestamp();
    unsigned int pt = fec.get_fec_recover_payload_type();
    bool marker = fec.get_fec_recover_marker_flag();
    bool pad = fec.get_fec_recover_pad_flag();
    for (std::size_t i = 0; i < 3; ++i) {
      if (i == missing) continue;
      CTevRtpPacket& p = packets[i];
      const int len = p.get_packet_size() - 12;
      for (int b = 0; b < len; ++b) body[static_cast<std::size_t>(b)] ^= p.get_buffer()[12 + b];
      length ^= static_cast<unsigned int>(len);
      ts ^= p.get_timestamp();
      pt ^= p.get_payload_type();
      marker ^= p.get_marker_flag();
      pad ^= p.get_pad_flag();
    }
    CTevRtpPacket& lost = packets[missing];
    // Must stop the test on a mismatch, because the length is used next as an offset into both
    // buffers, and a wrong one would read past their ends.
    ASSERT_EQ(length, static_cast<unsigned int>(lost.get_packet_size() - 12));
    EXPECT_EQ(Bytes(body.begin(), body.begin() + length),
              Bytes(lost.get_buffer() + 12, lost.get_buffer() + 12 + length));
    // The parity is as long as the longest packet, so behind a shorter lost packet the others must
    // cancel out. With packet 2 missing, 5 bytes are restored and the remaining 75 are 0.
    EXPECT_TRUE(std::all_of(body.begin() + length, body.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(ts, lost.get_timestamp());
    EXPECT_EQ(pt, lost.get_payload_type());
    EXPECT_EQ(marker, lost.get_marker_flag());
    EXPECT_EQ(pad, lost.get_pad_flag());
  }
}

// XOR over a single packet is that packet itself, so each recovery field can be checked directly
// against what was set. The parity is its 64 bytes after the fixed header, which with the 12-byte
// FEC header makes the payload size of 76.
TEST_F(XorFecTest, OnePacketGivesItsOwnRecoveryValues) {
  Make({4000}, {64});
  CTevRtpPacket& p = packets[0];
  p.set_pad_flag(true);
  p.set_extension_flag(true);
  // This sets the count field without adding any source list, so the bytes from offset 12 on are
  // still the payload.
  p.set_contrib_src_count(5);
  p.set_marker_flag(true);
  ASSERT_EQ(Generate(0x1), 0);
  EXPECT_EQ(Parity(), Bytes(p.get_buffer() + 12, p.get_buffer() + p.get_packet_size()));
  EXPECT_TRUE(fec.get_fec_recover_pad_flag());
  EXPECT_TRUE(fec.get_fec_recover_extension_flag());
  EXPECT_EQ(fec.get_fec_recover_contrib_src_count(), 5u);
  EXPECT_TRUE(fec.get_fec_recover_marker_flag());
  EXPECT_EQ(fec.get_fec_recover_payload_type(), 98);
  EXPECT_EQ(fec.get_fec_recover_timestamp(), 1000u);
  EXPECT_EQ(fec.get_fec_recover_length(), 64);
  EXPECT_EQ(fec.get_fec_mask(), 0x800000u);
  // The header stays the fixed 12 bytes whatever CC and X now say.
  EXPECT_EQ(fec.get_payload_size(), 76);
}

// The 24-bit mask reaches offsets 0 to 23 from the base, and 124 - 100 = 24 is the first one
// outside. That packet is skipped with a warning and the call still succeeds.
TEST_F(XorFecTest, PacketsBeyondTheMaskWindowAreLeftOut) {
  Make({100, 124}, {10, 50});
  ASSERT_EQ(Generate(0x3), 0);
  EXPECT_EQ(fec.get_fec_sequence_number_base(), 100);
  EXPECT_EQ(fec.get_fec_mask(), 0x800000u);
  EXPECT_EQ(fec.get_fec_recover_length(), 10);
  // The skipped packet still counts towards the parity length, 50 rather than 10. The extra bytes
  // have to be written as 0, since a receiver would XOR them as data.
  EXPECT_EQ(fec.get_packet_size(), 24 + 50);
  const Bytes parity = Parity();
  EXPECT_EQ(Bytes(parity.begin(), parity.begin() + 10),
            Bytes(packets[0].get_buffer() + 12, packets[0].get_buffer() + 22));
  EXPECT_TRUE(std::all_of(parity.begin() + 10, parity.end(), [](std::uint8_t b) { return b == 0; }));
  const std::vector<CapturedLine> expected = {
      Warning("CMMRTPSessionBase::CreateXorFecPackets sequence number slop over, baseSeq = 100, packetSeq = 124")};
  EXPECT_EQ(Lines(), expected);
}

// A number given twice is protected once: the copies would otherwise
// cancel while the mask still names the number.
TEST_F(XorFecTest, RepeatedSequenceNumberIsProtectedOnce) {
  // The two packets numbered 50 have different seeds, so their contents differ. The parity check
  // below shows that the first one in the array is kept.
  Make({50, 51, 50}, {20, 8, 20});
  ASSERT_EQ(Generate(0x7), 0);
  EXPECT_EQ(fec.get_fec_mask(), 0xC00000u);
  // 20 ^ 8 is 28; counting the repeated packet as well would leave 8.
  EXPECT_EQ(fec.get_fec_recover_length(), 20 ^ 8);
  const Bytes parity = Parity();
  const unsigned char* a = packets[0].get_buffer() + 12;
  const unsigned char* b = packets[1].get_buffer() + 12;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(parity[static_cast<std::size_t>(i)], i < 8 ? a[i] ^ b[i] : a[i]) << i;
  const std::vector<CapturedLine> expected = {
      Warning("CMMRTPSessionBase::CreateXorFecPackets sequence number repeated, packetSeq = 50")};
  EXPECT_EQ(Lines(), expected);
}

// Bit (i mod 32) selects index i.
TEST_F(XorFecTest, MaskBitsRepeatEveryThirtyTwoPackets) {
  std::vector<unsigned short> seqs(40);
  std::vector<int> lens(40);
  for (int i = 0; i < 40; ++i) {
    seqs[static_cast<std::size_t>(i)] = static_cast<unsigned short>(2000 + i);
    lens[static_cast<std::size_t>(i)] = 3 + i;
  }
  // Mask 0x1 selects indexes 0 and 32. Number 2032 would lie outside the 24-number window, so
  // index 32 gets 2005, whose offset 5 sets bit 0x040000 next to 0x800000. Index 5 has the same
  // number but is not selected, so no repeat arises.
  seqs[32] = 2005;  // inside the window of packet 0
  Make(seqs, lens);
  ASSERT_EQ(Generate(0x1), 0);
  EXPECT_EQ(fec.get_fec_mask(), 0x840000u);
  EXPECT_EQ(fec.get_fec_recover_length(), 3 ^ 35);
  EXPECT_EQ(fec.get_fec_recover_timestamp(), 1000u ^ 1032u);
}

// 0x10 comes 32 ticks after 0xFFFFFFF0 across the wrap, although it is the smaller value. It
// belongs to the first packet, so neither a plain maximum nor taking the last packet passes.
TEST_F(XorFecTest, TimestampIsTheSeriallyLatest) {
  Make({1, 2}, {4, 4});
  packets[0].set_timestamp(0x00000010);
  packets[1].set_timestamp(0xFFFFFFF0);
  ASSERT_EQ(Generate(0x3), 0);
  EXPECT_EQ(fec.get_timestamp(), 0x00000010u);
}

// Half the number space apart, the second of two numbers (and of two
// timestamps) counts as later, whichever order they come in; one more and
// it is earlier. The base is the earliest number, the FEC packet's
// timestamp the latest; the other packet lies outside the mask's window.
struct HalfRangeCase {
  unsigned short seqs[2];
  unsigned int timestamps[2];
  unsigned short base;
  unsigned int latest;
};

void PrintTo(const HalfRangeCase& c, std::ostream* os) {
  *os << "seqs " << c.seqs[0] << ", " << c.seqs[1] << "; timestamps " << c.timestamps[0] << ", " << c.timestamps[1];
}

class XorFecHalfRange : public XorFecTest, public ::testing::WithParamInterface<HalfRangeCase> {};

TEST_P(XorFecHalfRange, BaseIsTheEarliestAndTimestampTheLatest) {
  const HalfRangeCase& c = GetParam();
  Make({c.seqs[0], c.seqs[1]}, {4, 4});
  for (int i = 0; i < 2; ++i) packets[static_cast<std::size_t>(i)].set_timestamp(c.timestamps[i]);
  ASSERT_EQ(Generate(0x3), 0);
  EXPECT_EQ(fec.get_fec_sequence_number_base(), c.base);
  EXPECT_EQ(fec.get_fec_mask(), 0x800000u);
  EXPECT_EQ(fec.get_timestamp(), c.latest);
  const unsigned short other = c.seqs[0] == c.base ? c.seqs[1] : c.seqs[0];
  const std::vector<CapturedLine> expected = {
      Warning("CMMRTPSessionBase::CreateXorFecPackets sequence number slop over, baseSeq = " + std::to_string(c.base) +
              ", packetSeq = " + std::to_string(other))};
  EXPECT_EQ(Lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Serial, XorFecHalfRange,
                         ::testing::Values(HalfRangeCase{{0, 32768}, {0, 0x80000000u}, 0, 0x80000000u},
                                           HalfRangeCase{{32768, 0}, {0x80000000u, 0}, 32768, 0},
                                           HalfRangeCase{{0, 32769}, {0, 0x80000001u}, 32769, 0},
                                           HalfRangeCase{{32769, 0}, {0x80000001u, 0}, 32769, 0}));

TEST_F(XorFecTest, EmptySelectionsAreRefused) {
  Make({1, 2}, {4, 4});
  const Bytes before = send_test::BufferOf(fec);
  const unsigned short fecSeq = session.FECSequenceNumber;
  EXPECT_EQ(Generate(0), -1);
  EXPECT_EQ(session.CreateXorFecPackets(packets.data(), 0, 0x3, &fec), -1);
  EXPECT_EQ(session.CreateXorFecPackets(packets.data(), -3, 0x3, &fec), -1);
  // Bits 0 and 1 are clear and the other bits point past the two packets, so a nonzero mask can
  // still select nothing.
  EXPECT_EQ(session.CreateXorFecPackets(packets.data(), 2, 0xFFFFFFFCu, &fec), -1);
  EXPECT_EQ(session.FECSequenceNumber, fecSeq);
  EXPECT_EQ(session.CreatedFECPacketNumber, 0u);
  // Compares the whole buffer and not just the packet size, so a header written before the refusal
  // would show.
  EXPECT_EQ(send_test::BufferOf(fec), before);
  // The count in these lines is the number of selected packets, not the argument, which is why the
  // call with -3 also reports 0. The mask is printed as an unsigned decimal.
  const std::string prefix = "CMMRTPSessionBase::CreateXorFecPackets invalid mask count, mask = ";
  const std::vector<CapturedLine> expected = {
      Error(prefix + "0, count = 0"),
      Error(prefix + "3, count = 0"),
      Error(prefix + "3, count = 0"),
      Error(prefix + "4294967292, count = 0"),
  };
  EXPECT_EQ(Lines(), expected);
}

// Either null pointer is refused, and the line prints both, so the log tells which one was
// missing.
TEST_F(XorFecTest, NullArgumentsAreRefused) {
  Make({1}, {4});
  EXPECT_EQ(session.CreateXorFecPackets(nullptr, 1, 1, &fec), -1);
  EXPECT_EQ(session.CreateXorFecPackets(packets.data(), 1, 1, nullptr), -1);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateXorFecPackets invalid parameter: pPacket = 0x0, pFecPacket = " +
            send_test::Ptr(&fec)),
      Error("CMMRTPSessionBase::CreateXorFecPackets invalid parameter: pPacket = " + send_test::Ptr(packets.data()) +
            ", pFecPacket = 0x0"),
  };
  EXPECT_EQ(Lines(), expected);
}

// The FEC packet must hold 24 + L bytes; one byte less is refused before
// anything is written or counted.
TEST_F(XorFecTest, FecPacketTooSmallIsRefused) {
  Make({1, 2}, {100, 40});
  // L is the longer payload, 100, so 124 bytes is the smallest buffer that fits.
  CRTPFECPacket exact(124);
  EXPECT_EQ(session.CreateXorFecPackets(packets.data(), 2, 0x3, &exact), 0);
  CRTPFECPacket small(123);
  const Bytes before = send_test::BufferOf(small);
  // Read after the successful call, so the check below covers the refused call alone; the created
  // count of 1 likewise comes from the first.
  const unsigned short fecSeq = session.FECSequenceNumber;
  EXPECT_EQ(session.CreateXorFecPackets(packets.data(), 2, 0x3, &small), -1);
  EXPECT_EQ(send_test::BufferOf(small), before);
  EXPECT_EQ(session.FECSequenceNumber, fecSeq);
  EXPECT_EQ(session.CreatedFECPacketNumber, 1u);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateXorFecPackets fec packet buffer is too small, bufferSize = 123, needSize = 124")};
  EXPECT_EQ(Lines(), expected);
}

// A selected object that does not even hold a fixed header has nothing to
// protect and no recovery values.
TEST_F(XorFecTest, SelectedPacketWithoutFixedHeaderIsRefused) {
  // Both packets are valid at first, so the failure must come from index 1. The reset empties the
  // sizes but keeps the buffer, hence bufferSize = 1248 next to packetSize = 0 in the error.
  Make({1, 2}, {4, 4});
  packets[1].reset();  // sizes 0
  EXPECT_EQ(Generate(0x3), -1);
  EXPECT_EQ(session.CreatedFECPacketNumber, 0u);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateXorFecPackets invalid packet, index = 1, packetSize = 0, bufferSize = 1248")};
  EXPECT_EQ(Lines(), expected);
}

// Length recovery is a 16-bit field: longer packets could not be restored.
TEST_F(XorFecTest, PacketsBeyondTheLengthFieldAreRefused) {
  CTevRtpPacket media(12 + 65536);
  MakeMediaPacket(media, 1, 1, 65535, 0);
  // Exactly enough for 65535 parity bytes, and one short for the 65536 tried next. That call must
  // report the invalid packet, so the length check has to come before the check of the FEC buffer.
  CRTPFECPacket big(24 + 65535);
  EXPECT_EQ(session.CreateXorFecPackets(&media, 1, 1, &big), 0);
  EXPECT_EQ(big.get_fec_recover_length(), 65535);
  MakeMediaPacket(media, 1, 1, 65536, 0);
  EXPECT_EQ(session.CreateXorFecPackets(&media, 1, 1, &big), -1);
  const std::vector<CapturedLine> expected = {Error(
      "CMMRTPSessionBase::CreateXorFecPackets invalid packet, index = 0, packetSize = 65548, bufferSize = 65548")};
  EXPECT_EQ(Lines(), expected);
}

// Hosts that pass a plain packet object get the same bytes.
TEST_F(XorFecTest, PlainPacketObjectGetsTheSameBytes) {
  Make({30, 31, 33}, {9, 17, 12});
  const unsigned short fecSeq = session.FECSequenceNumber;
  ASSERT_EQ(Generate(0x7), 0);
  CTevRtpPacket plain;
  // Rewinds the FEC number so that both outputs carry the same one; otherwise the second header
  // would hold fecSeq + 1 and the byte comparison would fail.
  session.FECSequenceNumber = fecSeq;
  ASSERT_EQ(session.CreateXorFecPackets(packets.data(), 3, 0x7, &plain), 0);
  EXPECT_EQ(send_test::PacketOf(plain), send_test::PacketOf(fec));
}

// Tries every start offset from 0 to 7 with lengths from -1 to 40, so short runs, uneven starts
// and leftover tail bytes are covered. The largest case ends at byte 47, which leaves guard bytes
// behind it in the 64-byte buffer.
TEST(XorBuffers, MatchesByteWiseXorForAllLengthsAndOffsets) {
  Bytes a(64);
  Bytes b(64);
  for (std::size_t i = 0; i < 64; ++i) {
    a[i] = static_cast<std::uint8_t>(i * 37 + 11);
    b[i] = static_cast<std::uint8_t>(i * 91 + 5);
  }
  for (int offset = 0; offset < 8; ++offset) {
    for (int n = -1; n <= 40; ++n) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", n " << n);
      // The fill value marks untouched bytes, so a write before the offset or past n shows up. For
      // n of 0 or -1 the whole buffer must keep it.
      Bytes dst(64, 0xEE);
      // The second source stays at offset 1 while the others move, so the inputs are mostly
      // aligned differently from each other.
      CMMRTPSessionBase::xorBuffers(dst.data() + offset, a.data() + offset, b.data() + 1, n);
      for (int i = 0; i < 64; ++i) {
        const bool inside = i >= offset && i < offset + n;
        const std::uint8_t expected = inside ? static_cast<std::uint8_t>(a[static_cast<std::size_t>(i)] ^
                                                                         b[static_cast<std::size_t>(i - offset + 1)])
                                             : 0xEE;
        ASSERT_EQ(dst[static_cast<std::size_t>(i)], expected) << i;
      }
      // The destination may be the same buffer as the first source, which lets parity be
      // accumulated in place; bytes from n on must stay as they were.
      Bytes inplace = a;
      CMMRTPSessionBase::xorBuffers(inplace.data(), inplace.data(), b.data(), n);
      for (int i = 0; i < 64; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        ASSERT_EQ(inplace[u], i < n ? static_cast<std::uint8_t>(a[u] ^ b[u]) : a[u]) << i;
      }
    }
  }
}

}  // namespace
