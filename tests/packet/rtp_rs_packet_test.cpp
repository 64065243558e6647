// The Reed-Solomon FEC packet's 8-byte header at the payload pointer, on
// CRTPRSPacket objects and on plain received packets.
#include <gtest/gtest.h>

#include <cstdint>

#include "packet_test_util.h"
#include "rtp_rs_packet.h"

namespace {

using packet_test::Bytes;
using packet_test::SnapshotOf;

// PT 111 with CC = 2 (two CSRCs), then the RS header: SN base 0x1234,
// recover length 0x0ABC, index 1, count 3, k 10, reserved, then parity.
constexpr std::uint8_t kReceivedRs[] = {0x82, 0x6F, 0x00, 0x05, 0, 0, 0, 9, 0, 0, 0, 7,
                                        0xC1, 0xC1, 0xC1, 0xC1, 0xC2, 0xC2, 0xC2, 0xC2,
                                        0x12, 0x34, 0x0A, 0xBC, 0x01, 0x03, 0x0A, 0x00, 0x55, 0x66};

TEST(RtpRsPacket, HeaderOfAReceivedPlainPacketFollowsItsCsrcList) {
  // The constructor takes a pointer to non-const, hence the cast. The array is constexpr, so the
  // packet must copy from it and never write through that pointer.
  const CTevRtpPacket p(const_cast<unsigned char*>(kReceivedRs), sizeof(kReceivedRs));
  // CC = 2 puts the payload pointer at 12 + 2 * 4 = 20, where 0x12 0x34 is read high byte first.
  // The static forms accept any CTevRtpPacket, so a received packet needs no conversion to the
  // derived class.
  EXPECT_EQ(CRTPRSPacket::get_rs_sequence_number_base(p), 0x1234);
  EXPECT_EQ(CRTPRSPacket::get_rs_recover_length(p), 0x0ABC);
  EXPECT_EQ(CRTPRSPacket::get_rs_index(p), 1);
  EXPECT_EQ(CRTPRSPacket::get_rs_count(p), 3);
  EXPECT_EQ(CRTPRSPacket::get_rs_mask(p), 10);
}

TEST(RtpRsPacket, MembersAgreeWithTheStaticForms) {
  CRTPRSPacket p(const_cast<unsigned char*>(kReceivedRs), sizeof(kReceivedRs));
  // Of the 30 bytes, 20 are RTP header; the remaining 10 are the 8-byte RS header and two parity
  // bytes.
  EXPECT_EQ(p.get_payload_size(), 10);
  EXPECT_EQ(p.get_rs_sequence_number_base(), 0x1234);
  EXPECT_EQ(p.get_rs_recover_length(), 0x0ABC);
  EXPECT_EQ(p.get_rs_index(), 1);
  EXPECT_EQ(p.get_rs_count(), 3);
  EXPECT_EQ(p.get_rs_mask(), 10);
}

TEST(RtpRsPacket, SettersBuildTheGeneratorsLayout) {
  // The setters run while the packet size is still 0, so they are bounded by the buffer and not by
  // the packet size. The RS header takes bytes 12 to 19 of the 28.
  CRTPRSPacket p(28);
  p.set_payload_type(111);
  p.set_rs_sequence_number_base(0xA1B2);
  p.set_rs_recover_length(0xC3D4);
  p.set_rs_index(2);
  p.set_rs_count(4);
  p.set_rs_mask(6);
  // This makes the packet 12 + 8 = 20 bytes long, the length compared below. The last of them is
  // the reserved byte, which no setter here writes and which stays 0 from construction.
  p.set_payload_size(8);
  constexpr std::uint8_t expected[] = {0x80, 0x6F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 2, 4, 6, 0};
  EXPECT_EQ(packet_test::PacketOf(p), Bytes(expected, expected + sizeof(expected)));
}

TEST(RtpRsPacket, EachSetterChangesOnlyItsBytes) {
  CTevRtpPacket p(const_cast<unsigned char*>(kReceivedRs), sizeof(kReceivedRs));
  // The eight header bytes are set to 0xFF so that a setter writing too wide, or at the wrong
  // offset, shows up in its neighbours.
  for (int i = 20; i < 28; ++i) p.get_buffer()[i] = 0xFF;
  CRTPRSPacket::set_rs_index(p, 3);
  EXPECT_EQ(Bytes(p.get_buffer() + 20, p.get_buffer() + 28),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0xFF}));
  // The remaining setters run in reverse order of position, so a two-byte write that spilled
  // forward would damage a field already set. The reserved byte is still 0xFF at the end.
  CRTPRSPacket::set_rs_count(p, 0);
  CRTPRSPacket::set_rs_mask(p, 1);
  CRTPRSPacket::set_rs_recover_length(p, 0x0102);
  CRTPRSPacket::set_rs_sequence_number_base(p, 0x0304);
  EXPECT_EQ(Bytes(p.get_buffer() + 20, p.get_buffer() + 28),
            (Bytes{0x03, 0x04, 0x01, 0x02, 0x03, 0x00, 0x01, 0xFF}));
}

TEST(RtpRsPacket, DefaultConstruction) {
  // The constructor writes no RS fields: the result is the same zeroed version 2 buffer as for a
  // plain packet.
  CRTPRSPacket p;
  Bytes expected(1248, 0);
  expected[0] = 0x80;
  EXPECT_EQ(packet_test::BufferOf(p), expected);
  EXPECT_EQ(p.get_packet_size(), 0);
}

// One buffer that is too short for the RS header; the name becomes the suffix of the test's name,
// so it must be unique and alphanumeric.
struct ShortRsCase {
  const char* name;
  int buffer_size;
  std::uint8_t byte0;  // CC and X decide where the RS header sits
};

// The RS header must lie inside the buffer at the payload pointer.
class ShortRsBuffer : public ::testing::TestWithParam<ShortRsCase> {};

TEST_P(ShortRsBuffer, AccessorsStayInside) {
  CTevRtpPacket p(GetParam().buffer_size);
  // Filling with 0xFF makes a getter that reads the buffer return something other than the 0
  // expected for a refusal.
  for (int i = 0; i < p.get_buffer_size(); ++i) p.get_buffer()[i] = 0xFF;
  // Byte 0 must be put back, as 0xFF would announce 15 CSRCs and an extension in every case.
  if (p.get_buffer_size() > 0) p.get_buffer()[0] = GetParam().byte0;
  // Bytes 14 and 15 are the extension length only when X is set and CC is 0, as in the last case:
  // 12 + 4 + 4 = 20 header bytes. In the other cases they are ordinary contents.
  if (p.get_buffer_size() >= 16) {  // an extension of one word
    p.get_buffer()[14] = 0x00;
    p.get_buffer()[15] = 0x01;
  }
  const auto before = SnapshotOf(p);
  CRTPRSPacket::set_rs_sequence_number_base(p, 1);
  CRTPRSPacket::set_rs_recover_length(p, 2);
  CRTPRSPacket::set_rs_index(p, 3);
  CRTPRSPacket::set_rs_count(p, 4);
  CRTPRSPacket::set_rs_mask(p, 5);
  EXPECT_EQ(SnapshotOf(p), before);
  // The whole 8-byte header has to fit, not just the field asked for. In the 19-byte case the
  // index at offset 16 lies inside the buffer and holds 0xFF, yet the getter gives 0.
  EXPECT_EQ(CRTPRSPacket::get_rs_sequence_number_base(p), 0);
  EXPECT_EQ(CRTPRSPacket::get_rs_recover_length(p), 0);
  EXPECT_EQ(CRTPRSPacket::get_rs_index(p), 0);
  EXPECT_EQ(CRTPRSPacket::get_rs_count(p), 0);
  EXPECT_EQ(CRTPRSPacket::get_rs_mask(p), 0);
}

// The near misses are one byte short: 12 + 8 = 20 against 19, and 20 + 8 = 28 against 27.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortRsBuffer,
    ::testing::Values(ShortRsCase{"Empty", 0, 0x80}, ShortRsCase{"FixedHeaderOnly", 12, 0x80},
                      ShortRsCase{"OneByteShort", 19, 0x80}, ShortRsCase{"CsrcListPushesItOut", 27, 0x82},
                      // X set with a one-word extension: header 20, the RS header would end at 28.
                      ShortRsCase{"ExtensionPushesItOut", 23, 0x90}),
    [](const ::testing::TestParamInfo<ShortRsCase>& info) { return info.param.name; });

}  // namespace
