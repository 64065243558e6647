// The fixed header fields, the CSRC list and the header size rule, over
// objects and over raw buffers.
#include <gtest/gtest.h>

#include <cstdint>

#include "packet_test_util.h"
#include "tev_rtp_packet.h"

namespace {

using packet_test::Bytes;
using packet_test::SnapshotOf;

// V=2 P=1 X=0 CC=1, M=1 PT=0x60, seq 0xBEEF, ts 0x01020304, SSRC 0xCAFEBABE,
// CSRC 0x11223344, then two payload bytes.
constexpr std::uint8_t kHeader[] = {0xA1, 0xE0, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04, 0xCA,
                                    0xFE, 0xBA, 0xBE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// The first byte 0xA1 is binary 10 1 0 0001: version 2, padding, no extension, one CSRC. 0xE0 is
// the marker bit plus 0x60. The one CSRC makes the header 12 + 4 = 16 bytes and leaves 2 of the 18
// as payload.
TEST(RtpHeaderFields, GettersReadTheWireFields) {
  CTevRtpPacket p(const_cast<unsigned char*>(kHeader), sizeof(kHeader));
  EXPECT_EQ(p.get_version(), 2u);
  EXPECT_TRUE(p.get_pad_flag());
  EXPECT_FALSE(p.get_extension_flag());
  EXPECT_EQ(p.get_contrib_src_count(), 1);
  EXPECT_TRUE(p.get_marker_flag());
  EXPECT_EQ(p.get_payload_type(), 0x60u);
  EXPECT_EQ(p.get_sequence_number(), 0xBEEF);
  EXPECT_EQ(p.get_timestamp(), 0x01020304u);
  EXPECT_EQ(p.get_sync_source(), 0xCAFEBABEu);
  EXPECT_EQ(p.get_contrib_source(0), 0x11223344u);
  EXPECT_EQ(p.get_header_size(), 16);
  EXPECT_EQ(p.get_payload_size(), 2);
  EXPECT_EQ(p.get_payload_ptr(), p.get_buffer() + 16);
}

// Version 2 is already there from the constructor. The count is set before the source, so entry 0
// exists and is written in place instead of being inserted.
TEST(RtpHeaderFields, SettersWriteTheSameBytes) {
  CTevRtpPacket p(16);
  p.set_pad_flag(true);
  p.set_contrib_src_count(1);
  p.set_marker_flag(true);
  p.set_payload_type(0x60);
  p.set_sequence_number(0xBEEF);
  p.set_timestamp(0x01020304u);
  p.set_sync_source(0xCAFEBABEu);
  p.set_contrib_source(0, 0x11223344u);
  EXPECT_EQ(packet_test::BufferOf(p), Bytes(kHeader, kHeader + 16));
}

// Several fields share bytes 0 and 1, so each setter must mask its value and keep its neighbours.
// The steps build on one another, and their order matters for the expected bytes.
TEST(RtpHeaderFields, SettersTouchOnlyTheirBits) {
  CTevRtpPacket p(12);
  p.set_marker_flag(true);
  p.set_payload_type(96);
  EXPECT_EQ(p.get_buffer()[1], 0xE0);
  p.set_payload_type(0xFF);  // only 7 bits are stored
  EXPECT_EQ(p.get_buffer()[1], 0xFF);
  p.set_marker_flag(false);
  EXPECT_EQ(p.get_buffer()[1], 0x7F);
  // Only the low four bits of 0x1F are kept: 0x80 with 0x0F gives 0x8F, and the X bit next to the
  // count stays clear.
  p.set_contrib_src_count(0x1F);
  EXPECT_EQ(p.get_buffer()[0], 0x8F);
  // 7 is cut to two bits, 3, so 0x8F becomes 0xCF.
  p.set_version(7);
  EXPECT_EQ(p.get_buffer()[0], 0xCF);
  // Both flags on gives 0xFF; clearing padding takes away only 0x20 and leaves 0xDF.
  p.set_pad_flag(true);
  p.set_extension_flag(true);
  p.set_pad_flag(false);
  EXPECT_EQ(p.get_buffer()[0], 0xDF);
  p.set_sequence_number(0x1234);
  EXPECT_EQ(p.get_buffer()[2], 0x12);
  EXPECT_EQ(p.get_buffer()[3], 0x34);
}

// Read in little-endian order, the same four bytes would give 65536.
TEST(RtpHeaderFields, TimestampIsBigEndian) {
  constexpr std::uint8_t bytes[] = {0x80, 0x60, 0, 0, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0};
  CTevRtpPacket p(const_cast<unsigned char*>(bytes), sizeof(bytes));
  EXPECT_EQ(p.get_timestamp(), 256u);
}

// Header accessors on buffers too short for their field read 0 and write
// nothing (under AddressSanitizer a missing check is an overflow report).
class ShortBufferFields : public ::testing::TestWithParam<int> {};

// Each field is checked against its own end: marker and type need 2 bytes, the sequence number 4,
// the timestamp 8 and the SSRC 12. At size 7 the sequence number still works, while the timestamp,
// one byte short, is neither written nor read.
TEST_P(ShortBufferFields, ReadZeroAndWriteNothingOutside) {
  const int size = GetParam();
  CTevRtpPacket p(size);
  p.set_marker_flag(true);
  p.set_payload_type(5);
  p.set_sequence_number(0x0102);
  p.set_timestamp(0x03040506u);
  p.set_sync_source(0x0708090Au);
  // A first CSRC needs 16 bytes, more than the largest size used here, so the call is refused and
  // the count stays 0.
  p.set_contrib_source(0, 0x0B0C0D0Eu);
  EXPECT_EQ(p.get_buffer_size(), size);
  EXPECT_EQ(p.get_marker_flag(), size >= 2);
  EXPECT_EQ(p.get_payload_type(), size >= 2 ? 5u : 0u);
  EXPECT_EQ(p.get_sequence_number(), size >= 4 ? 0x0102 : 0);
  EXPECT_EQ(p.get_timestamp(), size >= 8 ? 0x03040506u : 0u);
  EXPECT_EQ(p.get_sync_source(), size >= 12 ? 0x0708090Au : 0u);
  EXPECT_EQ(p.get_contrib_source(0), 0u);
  EXPECT_EQ(p.get_contrib_source(-1), 0u);
  EXPECT_EQ(p.get_contrib_src_count(), 0);
}

// Most sizes stop one byte short of a field's end (1, 3, 7, 11, 15), where an off-by-one in a
// bounds check would show.
INSTANTIATE_TEST_SUITE_P(Sizes, ShortBufferFields, ::testing::Values(0, 1, 2, 3, 7, 11, 12, 15));

TEST(RtpHeaderSize, ExtensionLengthCountsInWords) {
  // V=2 X=1 CC=2; extension length 3 at offset 22.
  CTevRtpPacket p(40);
  // Two CSRCs put the extension header at 12 + 8 = 20, with its length in bytes 22-23. Three words
  // are 12 bytes, so the header ends at 20 + 4 + 12 = 36.
  p.get_buffer()[0] = 0x92;
  p.get_buffer()[23] = 0x03;
  EXPECT_EQ(p.get_header_size(), 36);
  EXPECT_EQ(CTevRtpPacket::get_header_size(p.get_buffer()), 36);
  EXPECT_EQ(CTevRtpPacket::get_payload_ptr(p.get_buffer()), p.get_buffer() + 36);
  // The pointer is to the extension data, after the 4-byte extension header.
  EXPECT_EQ(CTevRtpPacket::get_extension(0, p.get_buffer()), p.get_buffer() + 24);
}

// The size of the extension, its header included, is kept in 16 bits before the fixed 12 bytes are
// added. The largest length that does not wrap is 0x3FFE words, 4 + 65528 = 65532. Object and
// static versions must agree on this.
TEST(RtpHeaderSize, ExtensionPartWrapsAt16Bits) {
  CTevRtpPacket p(40);
  p.get_buffer()[0] = 0x90;
  p.get_buffer()[14] = 0x3F;  // 4 + 4 * 0x3FFF = 65536 -> 0
  p.get_buffer()[15] = 0xFF;
  EXPECT_EQ(p.get_header_size(), 12);
  p.get_buffer()[14] = 0xFF;  // 4 + 4 * 0xFFFF = 262144 -> 0
  EXPECT_EQ(p.get_header_size(), 12);
  p.get_buffer()[14] = 0x40;  // 4 + 4 * 0x4000 = 65540 -> 4
  p.get_buffer()[15] = 0x00;
  EXPECT_EQ(p.get_header_size(), 16);
  EXPECT_EQ(CTevRtpPacket::get_header_size(p.get_buffer()), 16);
}

TEST(RtpHeaderSize, ExtensionLengthOutsideTheBufferReadsAsZero) {
  CTevRtpPacket p(17);
  p.get_buffer()[0] = 0x91;  // X=1 CC=1: the length would be at offsets 18-19
  // 12 + 4 for the CSRC, plus the 4-byte extension header, which is still counted when its length
  // cannot be read.
  EXPECT_EQ(p.get_header_size(), 20);
}

// Fifteen CSRCs give 12 + 60 = 72, and the result is not cut to the 16-byte buffer. Callers must
// compare it with the buffer size themselves, as set_payload_size does when it refuses and leaves
// the packet size at 0.
TEST(RtpHeaderSize, HeaderBeyondTheBufferIsReportedAsIs) {
  CTevRtpPacket p(16);
  p.get_buffer()[0] = 0x8F;
  EXPECT_EQ(p.get_header_size(), 72);
  p.set_payload_size(0);  // would need 72 bytes
  EXPECT_EQ(p.get_packet_size(), 0);
}

// Null gives 0 or null, so these three can be called without a check first.
TEST(RtpStaticAccessors, NullBuffers) {
  EXPECT_EQ(CTevRtpPacket::get_header_size(nullptr), 0);
  EXPECT_EQ(CTevRtpPacket::get_payload_ptr(nullptr), nullptr);
  EXPECT_EQ(CTevRtpPacket::get_extension(0, nullptr), nullptr);
}

TEST(RtpStaticAccessors, ReadAndWriteARawHeader) {
  // A writable copy, because the static setters below change the bytes in place.
  Bytes raw(kHeader, kHeader + sizeof(kHeader));
  EXPECT_EQ(CTevRtpPacket::get_sequence_number(raw.data()), 0xBEEF);
  EXPECT_EQ(CTevRtpPacket::get_timestamp(raw.data()), 0x01020304u);
  EXPECT_EQ(CTevRtpPacket::get_payload_type(raw.data()), 0x60);
  EXPECT_EQ(CTevRtpPacket::get_ssrc(raw.data()), 0xCAFEBABEu);
  EXPECT_EQ(CTevRtpPacket::get_header_size(raw.data()), 16);
  EXPECT_EQ(CTevRtpPacket::get_payload_ptr(raw.data()), raw.data() + 16);
  // The X bit is clear, so there is no extension to point to.
  EXPECT_EQ(CTevRtpPacket::get_extension(0, raw.data()), nullptr);
  CTevRtpPacket::set_sequence_number(raw.data(), 0x0102);
  CTevRtpPacket::set_timestamp(raw.data(), 0xA0B0C0D0u);
  // Compares both fields together: the sequence number fills bytes 2-3 and the timestamp bytes
  // 4-7, with no gap.
  EXPECT_EQ(Bytes(raw.begin() + 2, raw.begin() + 8), (Bytes{0x01, 0x02, 0xA0, 0xB0, 0xC0, 0xD0}));
}

// The list grows by 4 bytes between the fixed header and the payload, so the packet goes from 112
// to 116 bytes. The payload must be moved before the CSRC is written, or its first 4 bytes would
// be lost.
TEST(RtpContribSource, AddingTheFirstMovesThePayload) {
  Bytes bytes = packet_test::MediaPacket(100);
  CTevRtpPacket p(bytes.data(), static_cast<int>(bytes.size()));
  p.set_contrib_source(0, 0xA1B2C3D4u);
  EXPECT_EQ(p.get_contrib_src_count(), 1);
  EXPECT_EQ(p.get_packet_size(), 116);
  EXPECT_EQ(p.get_payload_size(), 100);
  Bytes expected(bytes.begin(), bytes.begin() + 12);
  expected[0] = 0x81;
  expected.insert(expected.end(), {0xA1, 0xB2, 0xC3, 0xD4});
  expected.insert(expected.end(), bytes.begin() + 12, bytes.end());
  EXPECT_EQ(packet_test::PacketOf(p), expected);
}

// Index 2 on an empty list makes room for three entries at once, 12 bytes. The header becomes 12 +
// 12 + 8 = 32 and the packet 23 + 12 = 35, with the old bytes from 12 on now starting at 24.
TEST(RtpContribSource, TheExtensionMovesWithThePayload) {
  // X=1, extension 12 34 00 01 + one word, payload 3 bytes.
  constexpr std::uint8_t bytes[] = {0x90, 0x60, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3,
                                    0x12, 0x34, 0x00, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 7, 8, 9};
  CTevRtpPacket p(const_cast<unsigned char*>(bytes), sizeof(bytes));
  p.set_contrib_source(2, 0x01020304u);
  EXPECT_EQ(p.get_contrib_src_count(), 3);
  EXPECT_EQ(p.get_header_size(), 32);
  EXPECT_EQ(p.get_packet_size(), 35);
  EXPECT_EQ(p.get_contrib_source(2), 0x01020304u);
  const Bytes tail(p.get_buffer() + 24, p.get_buffer() + 35);
  EXPECT_EQ(tail, Bytes(bytes + 12, bytes + sizeof(bytes)));
}

// An index below the current count only replaces 4 bytes; nothing moves and the size stays 18.
TEST(RtpContribSource, ExistingEntryIsOverwrittenInPlace) {
  CTevRtpPacket p(const_cast<unsigned char*>(kHeader), sizeof(kHeader));
  p.set_contrib_source(0, 0x99887766u);
  EXPECT_EQ(p.get_packet_size(), static_cast<int>(sizeof(kHeader)));
  Bytes expected(kHeader, kHeader + sizeof(kHeader));
  expected[12] = 0x99;
  expected[13] = 0x88;
  expected[14] = 0x77;
  expected[15] = 0x66;
  EXPECT_EQ(packet_test::PacketOf(p), expected);
}

TEST(RtpContribSource, IndexOutsideTheListOrGrowthPastTheBufferIsRefused) {
  Bytes bytes = packet_test::MediaPacket(100);
  CTevRtpPacket full(112);  // packet fills the buffer: no room for a CSRC
  full.from_buffer(bytes.data(), 112);
  const auto before = SnapshotOf(full);
  full.set_contrib_source(0, 1);
  EXPECT_EQ(SnapshotOf(full), before);
  full.set_contrib_source(15, 1);
  EXPECT_EQ(SnapshotOf(full), before);
  full.set_contrib_source(-1, 1);
  EXPECT_EQ(SnapshotOf(full), before);

  // Sixteen entries would fit here (112 + 64 = 176), so index 15 is refused for the count alone.
  // Index 14 makes 15 entries: 112 + 60 = 172.
  CTevRtpPacket roomy(200);
  roomy.from_buffer(bytes.data(), 112);
  const auto roomy_before = SnapshotOf(roomy);
  roomy.set_contrib_source(15, 5);  // CC is 4 bits: 16 entries cannot be counted
  EXPECT_EQ(SnapshotOf(roomy), roomy_before);
  roomy.set_contrib_source(14, 5);  // the largest index fits 4 * 15 more bytes
  EXPECT_EQ(roomy.get_contrib_src_count(), 15);
  EXPECT_EQ(roomy.get_packet_size(), 172);
}

// 0x82 claims two CSRCs, a 20-byte header in a 12-byte packet, so the payload size is 12 - 20 =
// -8. Adding a CSRC would have to move that many bytes, so the call is refused.
TEST(RtpContribSource, NegativePayloadSizeIsRefused) {
  Bytes bytes = packet_test::MediaPacket(0);
  bytes[0] = 0x82;
  CTevRtpPacket p(bytes.data(), 12);  // payload size -8
  const auto before = SnapshotOf(p);
  p.set_contrib_source(3, 1);
  EXPECT_EQ(SnapshotOf(p), before);
}

}  // namespace
