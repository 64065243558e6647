// The XOR FEC packet: fixed 12-byte RTP header and the RFC 2733 FEC header.
#include <gtest/gtest.h>

#include <cstdint>

#include "packet_test_util.h"
#include "rtp_fec_packet.h"

namespace {

using packet_test::Bytes;
using packet_test::SnapshotOf;

// RTP header with recovery values P=1 X=1 CC=5 M=1, PT 110, then the FEC
// header: SN base 0x1234, length recovery 0x0056, E=1 PT recovery 0x62,
// mask 0xE00000, TS recovery 0xDEADBEEF, then 6 bytes of FEC payload.
constexpr std::uint8_t kFecPacket[] = {0xB5, 0xEE, 0x00, 0x09, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
                                       0x00, 0x2A, 0x12, 0x34, 0x00, 0x56, 0xE2, 0xE0, 0x00, 0x00,
                                       0xDE, 0xAD, 0xBE, 0xEF, 1,    2,    3,    4,    5,    6};

// Byte 0 is 0xB5, so an ordinary RTP parse would see five CSRCs and an extension. The FEC class
// ignores both: the header stays 12 bytes, the payload is 30 - 12 = 18, and CSRC and extension
// reads come back as 0 and false.
TEST(RtpFecPacket, HeaderIsAlwaysTwelveBytes) {
  CRTPFECPacket p(const_cast<unsigned char*>(kFecPacket), sizeof(kFecPacket));
  // The buffer is larger than the 30 bytes passed in; only the packet size follows the input
  // length.
  EXPECT_EQ(p.get_buffer_size(), 1248);
  EXPECT_EQ(p.get_packet_size(), 30);
  EXPECT_EQ(p.get_payload_size(), 18);
  EXPECT_EQ(p.get_header_size(), 12);
  EXPECT_EQ(p.get_payload_ptr(), p.get_buffer() + 12);
  EXPECT_EQ(p.get_contrib_source(0), 0u);
  unsigned char out[16];
  int n = 16;
  EXPECT_FALSE(p.get_extension(0, out, &n));
  // Through the base class too: the overrides are virtual.
  CTevRtpPacket& base = p;
  EXPECT_EQ(base.get_header_size(), 12);
  EXPECT_EQ(base.get_contrib_source(1), 0u);
}

// The FEC header starts at payload offset 0, which is packet byte 12: SN base in bytes 12-13,
// length recovery in 14-15, E and PT recovery in 16, mask in 17-19, TS recovery in 20-23.
TEST(RtpFecPacket, GettersReadTheFecHeader) {
  CRTPFECPacket p(const_cast<unsigned char*>(kFecPacket), sizeof(kFecPacket));
  EXPECT_EQ(p.get_fec_sequence_number_base(), 0x1234);
  EXPECT_EQ(p.get_fec_recover_length(), 0x0056);
  // E and PT recovery share one byte: 0xE2 is the top bit (0x80) plus 0x62.
  EXPECT_TRUE(p.get_fec_extension_flag());
  EXPECT_EQ(p.get_fec_recover_payload_type(), 0x62);
  EXPECT_EQ(p.get_fec_mask(), 0xE00000u);
  EXPECT_EQ(p.get_fec_recover_timestamp(), 0xDEADBEEFu);
  // The remaining recovery values sit in the RTP header itself. 0xB5 is binary 10 1 1 0101, giving
  // P=1, X=1 and CC=5, and the top bit of 0xEE is the marker.
  EXPECT_TRUE(p.get_fec_recover_pad_flag());
  EXPECT_TRUE(p.get_fec_recover_extension_flag());
  EXPECT_EQ(p.get_fec_recover_contrib_src_count(), 5u);
  EXPECT_TRUE(p.get_fec_recover_marker_flag());
}

// The version is not set here; the constructor has already put 2 in the top bits, and the first
// byte could not end up as 0xB5 without it.
TEST(RtpFecPacket, SettersBuildTheSameHeader) {
  CRTPFECPacket p(30);
  p.set_pad_flag(true);
  p.set_extension_flag(true);
  p.set_contrib_src_count(5);
  p.set_marker_flag(true);
  // 110 is 0x6E; with the marker bit already set the byte becomes 0xEE.
  p.set_payload_type(110);
  p.set_sequence_number(9);
  p.set_timestamp(0x1000);
  p.set_sync_source(42);
  p.set_fec_sequence_number_base(0x1234);
  p.set_fec_recover_length(0x56);
  p.set_fec_extension_flag(true);
  p.set_fec_recover_payload_type(0x62);
  p.set_fec_mask(0xE00000);
  p.set_fec_recover_timestamp(0xDEADBEEFu);
  // The first 12 payload bytes are the FEC header, so the FEC payload goes to offsets 12-17,
  // packet bytes 24-29.
  for (int i = 0; i < 6; ++i) p.get_payload_ptr()[12 + i] = static_cast<unsigned char>(i + 1);
  // The payload size counts the FEC header too: 12 + 6 = 18, which makes the packet 30 bytes long.
  p.set_payload_size(18);
  EXPECT_EQ(p.get_packet_size(), 30);
  EXPECT_EQ(packet_test::PacketOf(p), Bytes(kFecPacket, kFecPacket + sizeof(kFecPacket)));
}

// The mask is 24 bits wide in payload bytes 5-7. The 0x01 above them must be dropped, since byte 4
// in front of the mask holds the extension flag and the payload type recovery.
TEST(RtpFecPacket, MaskKeepsTheByteBeforeIt) {
  CRTPFECPacket p;
  p.get_payload_ptr()[4] = 0x9A;
  p.set_fec_mask(0x01ABCDEF);
  EXPECT_EQ(p.get_payload_ptr()[4], 0x9A);
  EXPECT_EQ(Bytes(p.get_payload_ptr() + 5, p.get_payload_ptr() + 8), (Bytes{0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(p.get_fec_mask(), 0xABCDEFu);
}

// The two setters share payload byte 4, and each must keep the other's bits: 0x80 with 98 (0x62)
// gives 0xE2, and clearing the flag then leaves 0x62.
TEST(RtpFecPacket, PayloadTypeRecoveryKeepsTheExtensionBit) {
  CRTPFECPacket p;
  p.get_payload_ptr()[4] = 0x80;
  p.set_fec_recover_payload_type(98);
  EXPECT_EQ(p.get_payload_ptr()[4], 0xE2);
  EXPECT_EQ(p.get_fec_recover_payload_type(), 98);
  p.set_fec_extension_flag(false);
  EXPECT_EQ(p.get_payload_ptr()[4], 0x62);
  p.set_fec_recover_payload_type(0xFF);  // only 7 bits are stored
  EXPECT_EQ(p.get_payload_ptr()[4], 0x7F);
}

// A CSRC 0 would land on bytes 12-15, where this packet keeps the SN base and the length recovery,
// so both calls must have no effect.
TEST(RtpFecPacket, CsrcAndExtensionWritesChangeNothing) {
  CRTPFECPacket p(const_cast<unsigned char*>(kFecPacket), sizeof(kFecPacket));
  const auto before = SnapshotOf(p);
  p.set_contrib_source(0, 0x11111111u);
  unsigned char data[4] = {1, 2, 3, 4};
  p.set_extension(0x1234, data, 4);
  EXPECT_EQ(SnapshotOf(p), before);
}

TEST(RtpFecPacket, ConstructionAndCopy) {
  CRTPFECPacket fresh;
  // A new packet is all zero apart from version 2 in the top two bits of byte 0.
  Bytes expected(1248, 0);
  expected[0] = 0x80;
  EXPECT_EQ(packet_test::BufferOf(fresh), expected);
  EXPECT_EQ(fresh.get_payload_size(), 0);

  CRTPFECPacket src(const_cast<unsigned char*>(kFecPacket), sizeof(kFecPacket));
  src.set_packet_type(packet_type_complete);
  CRTPFECPacket copy(src);
  EXPECT_EQ(copy.get_payload_size(), 18);
  EXPECT_EQ(copy.get_packet_type(), packet_type_complete);
  EXPECT_EQ(packet_test::PacketOf(copy), Bytes(kFecPacket, kFecPacket + sizeof(kFecPacket)));

  // Assignment replaces the 100-byte buffer with one of the source's size, not just the packet
  // bytes.
  CRTPFECPacket assigned(100);
  assigned = src;
  EXPECT_EQ(assigned.get_buffer_size(), 1248);
  EXPECT_EQ(assigned.get_payload_size(), 18);

  // A later from_buffer uses the 12-byte header too.
  fresh.from_buffer(const_cast<unsigned char*>(kFecPacket), sizeof(kFecPacket));
  EXPECT_EQ(fresh.get_payload_size(), 18);
}

// The FEC header needs bytes 12-23; a shorter buffer reads 0 and takes no writes.
class ShortFecBuffer : public ::testing::TestWithParam<int> {};

TEST_P(ShortFecBuffer, AccessorsStayInside) {
  CRTPFECPacket p(GetParam());
  // Filling with 0xFF makes a zero result meaningful: a getter that did read the buffer would
  // return ones.
  for (int i = 0; i < p.get_buffer_size(); ++i) p.get_buffer()[i] = 0xFF;
  const auto before = SnapshotOf(p);
  p.set_fec_sequence_number_base(1);
  p.set_fec_recover_length(2);
  p.set_fec_extension_flag(false);
  p.set_fec_recover_payload_type(3);
  p.set_fec_mask(4);
  p.set_fec_recover_timestamp(5);
  EXPECT_EQ(SnapshotOf(p), before);
  EXPECT_EQ(p.get_fec_sequence_number_base(), 0);
  EXPECT_EQ(p.get_fec_recover_length(), 0);
  EXPECT_FALSE(p.get_fec_extension_flag());
  EXPECT_EQ(p.get_fec_recover_payload_type(), 0);
  EXPECT_EQ(p.get_fec_mask(), 0u);
  EXPECT_EQ(p.get_fec_recover_timestamp(), 0u);
}

// The check covers the FEC header as a whole, not field by field: at 14 bytes the SN base would
// fit, and at 20 all but the timestamp, yet they still read 0. 23 is one byte short of the 24
// needed.
INSTANTIATE_TEST_SUITE_P(Sizes, ShortFecBuffer, ::testing::Values(0, 12, 14, 20, 23));

// Unlike the short buffers above, the timestamp at bytes 20-23 is inside the buffer here, so the 0
// is really read from memory.
TEST(RtpFecPacket, ShortReceivedPacketStillGetsTheFullBuffer) {
  // 13 received bytes: the FEC header fields lie in the zeroed rest of the buffer.
  CRTPFECPacket p(const_cast<unsigned char*>(kFecPacket), 13);
  EXPECT_EQ(p.get_payload_size(), 1);
  EXPECT_EQ(p.get_fec_recover_timestamp(), 0u);
}

}  // namespace
