// Construction, assignment, buffer replacement, the size invariant and the
// object layout of CTevRtpPacket.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "byte_order.h"
#include "packet_test_util.h"
#include "rtp_fec_packet.h"
#include "tev_rtp_packet.h"

namespace {

using packet_test::Bytes;
using packet_test::MediaPacket;
using packet_test::SnapshotOf;

// A zeroed header alone would be 12 bytes, yet with packet size 0 the payload size is 0 and not
// -12. A negative payload size comes only once some bytes are held and the header they announce is
// longer, as in TruncatedHeaderGivesNegativePayloadSize.
TEST(RtpPacketConstruction, DefaultIsA1248ByteZeroedVersion2Packet) {
  CTevRtpPacket p;
  ASSERT_EQ(p.get_buffer_size(), 1248);
  Bytes expected(1248, 0);
  expected[0] = 0x80;
  EXPECT_EQ(packet_test::BufferOf(p), expected);
  EXPECT_EQ(p.get_packet_size(), 0);
  EXPECT_EQ(p.get_payload_size(), 0);
  EXPECT_EQ(p.get_packet_type(), packet_type_partial);
}

TEST(RtpPacketConstruction, SizeBelowTheVersionByteWritesNothing) {
  // With no byte to hold the version bits, get_version answers 0 instead of reading the buffer.
  CTevRtpPacket empty(0);
  EXPECT_EQ(empty.get_buffer_size(), 0);
  EXPECT_EQ(empty.get_version(), 0u);
  // A negative size is clamped to 0 and must not reach the allocation, where it would turn into a
  // huge unsigned count.
  CTevRtpPacket negative(-5);
  EXPECT_EQ(negative.get_buffer_size(), 0);
  // One byte is the smallest buffer that can hold 0x80, version 2 in the top two bits.
  CTevRtpPacket one(1);
  EXPECT_EQ(one.get_buffer()[0], 0x80);
}

TEST(RtpPacketConstruction, ReceivedBytesGetAtLeast1248BytesOfBuffer) {
  // MediaPacket takes the payload size and puts 12 header bytes in front, so 8 gives the 20 bytes
  // passed below. The buffer becomes the larger of 1248 and the length: 20 gives 1248, 2000 gives
  // 2000.
  Bytes small = MediaPacket(8);
  CTevRtpPacket p(small.data(), 20);
  EXPECT_EQ(p.get_buffer_size(), 1248);
  EXPECT_EQ(p.get_packet_size(), 20);
  EXPECT_EQ(p.get_payload_size(), 8);
  EXPECT_EQ(packet_test::PacketOf(p), small);

  Bytes large = MediaPacket(1988);
  CTevRtpPacket q(large.data(), 2000);
  EXPECT_EQ(q.get_buffer_size(), 2000);
  EXPECT_EQ(q.get_payload_size(), 1988);
  EXPECT_EQ(packet_test::PacketOf(q), large);
}

TEST(RtpPacketConstruction, NegativeLengthOrNullDataCopiesNothing) {
  Bytes bytes = MediaPacket(8);
  // A refused length still leaves a usable packet with the minimum buffer, just as if no bytes had
  // been given.
  CTevRtpPacket negative(bytes.data(), -1);
  EXPECT_EQ(negative.get_buffer_size(), 1248);
  EXPECT_EQ(negative.get_packet_size(), 0);
  EXPECT_EQ(negative.get_payload_size(), 0);
  CTevRtpPacket null_data(nullptr, 20);
  EXPECT_EQ(null_data.get_packet_size(), 0);
}

TEST(RtpPacketConstruction, CopyTakesBytesAndPacketType) {
  Bytes bytes = MediaPacket(1400);
  CTevRtpPacket src(bytes.data(), static_cast<int>(bytes.size()));
  src.set_packet_type(packet_type_complete);
  CTevRtpPacket copy(src);
  // The copy takes the source's buffer size, 12 + 1400 = 1412, which is above the 1248 minimum.
  EXPECT_EQ(copy.get_buffer_size(), 1412);
  EXPECT_EQ(copy.get_packet_type(), packet_type_complete);
  EXPECT_EQ(packet_test::PacketOf(copy), bytes);
  EXPECT_EQ(copy.get_payload_size(), 1400);
  // Each packet must own its block; a shared one would let a write through one packet change the
  // other.
  EXPECT_NE(copy.get_buffer(), src.get_buffer());
}

TEST(RtpPacketFromBuffer, GrowsToExactlyTheLengthAndKeepsCapacityOtherwise) {
  // The 1248 minimum belongs to the constructor that takes bytes. Here the buffer starts at 100
  // and from_buffer grows it to 300 and no further; the later 16 bytes lower only the packet size,
  // so the capacity stays 300.
  CTevRtpPacket p(100);
  Bytes big = MediaPacket(288);
  p.from_buffer(big.data(), 300);
  EXPECT_EQ(p.get_buffer_size(), 300);
  EXPECT_EQ(packet_test::PacketOf(p), big);
  Bytes small = MediaPacket(4);
  p.from_buffer(small.data(), 16);
  EXPECT_EQ(p.get_buffer_size(), 300);
  EXPECT_EQ(p.get_packet_size(), 16);
  EXPECT_EQ(p.get_payload_size(), 4);
}

TEST(RtpPacketFromBuffer, TruncatedHeaderGivesNegativePayloadSize) {
  Bytes bytes = MediaPacket(0);
  bytes[0] = 0x82;  // CC = 2: header size 20
  // Only 12 bytes are held while the first byte announces 12 + 2 * 4 = 20 header bytes, so the
  // payload size is 12 - 20 = -8. Code that uses this value as a length has to check its sign
  // first.
  CTevRtpPacket p(bytes.data(), 12);
  EXPECT_EQ(p.get_payload_size(), -8);
}

TEST(RtpPacketFromBuffer, OverlappingSourceInsideOwnBufferIsMoved) {
  Bytes bytes = MediaPacket(20);
  CTevRtpPacket p(bytes.data(), 32);
  // Bytes 4 to 31 move to 0 to 27, so 24 bytes belong to both ranges and a plain memcpy would be
  // undefined. The untouched vector serves as the reference for the result.
  p.from_buffer(p.get_buffer() + 4, 28);  // the source overlaps the destination
  EXPECT_EQ(packet_test::PacketOf(p), Bytes(bytes.begin() + 4, bytes.end()));
}

// Taking more bytes from inside the packet's own buffer than it holds would
// read past the block (and, with the block replaced first, read freed memory).
TEST(RtpPacketFromBuffer, OwnBytesRunningPastTheBufferAreRefused) {
  Bytes bytes = MediaPacket(20);
  CTevRtpPacket p(40);
  p.from_buffer(bytes.data(), 32);
  const auto before = SnapshotOf(p);
  // Both calls ask for one byte too many from the 40-byte buffer: 0 + 41 and 30 + 11 both end at
  // 41. A refusal has to leave the 32-byte packet as it was, not empty it.
  p.from_buffer(p.get_buffer(), 41);
  EXPECT_EQ(SnapshotOf(p), before);
  p.from_buffer(p.get_buffer() + 30, 11);
  EXPECT_EQ(SnapshotOf(p), before);
  // A negative length is refused for outside data too, and the packet keeps its old contents.
  p.from_buffer(bytes.data(), -3);
  EXPECT_EQ(SnapshotOf(p), before);
}

TEST(RtpPacketAssignment, LargerSourceReplacesTheBuffer) {
  Bytes bytes = MediaPacket(50);
  // The source has a buffer far larger than its 62-byte packet. Assignment carries over the whole
  // 2000 bytes, which is why the buffers are compared and not just the packets.
  CTevRtpPacket src(2000);
  src.from_buffer(bytes.data(), 62);
  src.set_packet_type(packet_type_complete);
  CTevRtpPacket dst(100);
  dst = src;
  EXPECT_EQ(dst.get_buffer_size(), 2000);
  EXPECT_EQ(packet_test::BufferOf(dst), packet_test::BufferOf(src));
  EXPECT_EQ(dst.get_packet_size(), 62);
  EXPECT_EQ(dst.get_payload_size(), 50);
  EXPECT_EQ(dst.get_packet_type(), packet_type_complete);
}

TEST(RtpPacketAssignment, SmallerSourceKeepsTheBlockButReportsTheSourceSize) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket src(30);
  src.from_buffer(bytes.data(), 22);
  CTevRtpPacket dst(2000);
  // The address is kept to show that no new block is allocated when the old one is large enough.
  unsigned char* block = dst.get_buffer();
  dst = src;
  EXPECT_EQ(dst.get_buffer(), block);
  EXPECT_EQ(dst.get_buffer_size(), 30);
  EXPECT_EQ(packet_test::BufferOf(dst), packet_test::BufferOf(src));
  // The recorded size bounds later writes even though the block is larger.
  dst.set_payload_size(19);
  // 12 + 19 = 31 is one more than the recorded 30, so the call was refused and the 10 from the
  // source stands.
  EXPECT_EQ(dst.get_payload_size(), 10);
}

TEST(RtpPacketAssignment, SelfAssignmentKeepsThePacket) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  // The reference reaches the same operator as p = p, which some compilers warn about. An
  // assignment that freed or cleared the target before copying would lose the bytes here.
  CTevRtpPacket& alias = p;
  p = alias;
  EXPECT_EQ(packet_test::PacketOf(p), bytes);
}

TEST(RtpPacketSizes, ResetZeroesEverythingButTheVersion) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  p.set_packet_type(packet_type_complete);
  // Resetting clears sizes, contents and packet type, but the buffer keeps its 1248 bytes and byte
  // 0 is set back to 0x80 so the packet is still version 2.
  p.reset();
  Bytes expected(1248, 0);
  expected[0] = 0x80;
  EXPECT_EQ(packet_test::BufferOf(p), expected);
  EXPECT_EQ(p.get_packet_size(), 0);
  EXPECT_EQ(p.get_payload_size(), 0);
  EXPECT_EQ(p.get_packet_type(), packet_type_partial);
}

TEST(RtpPacketSizes, PayloadSizeFollowsTheHeaderSize) {
  CTevRtpPacket p(100);
  p.set_payload_size(10);
  EXPECT_EQ(p.get_packet_size(), 22);
  // Two CSRC entries lengthen the header from 12 to 20 bytes, so the same payload size of 10 now
  // makes a packet of 30 instead of 22.
  p.set_contrib_src_count(2);
  p.set_payload_size(10);
  EXPECT_EQ(p.get_packet_size(), 30);
  EXPECT_EQ(p.get_payload_ptr(), p.get_buffer() + 20);
  p.set_payload_size(80);  // header 20 + 80 fills the buffer exactly
  EXPECT_EQ(p.get_packet_size(), 100);
}

TEST(RtpPacketSizes, PayloadSizeThatWouldNotFitIsRefused) {
  CTevRtpPacket p(100);
  p.set_payload_size(10);
  // 12 + 89 = 101 does not fit in 100. A refused size is not cut down to the largest that fits;
  // the previous one stays.
  p.set_payload_size(89);
  EXPECT_EQ(p.get_payload_size(), 10);
  p.set_payload_size(-1);
  EXPECT_EQ(p.get_payload_size(), 10);
  EXPECT_EQ(p.get_packet_size(), 22);
}

TEST(RtpPacketSizes, ConversionOperatorsGiveTheBuffer) {
  CTevRtpPacket p;
  EXPECT_EQ(static_cast<char*>(p), reinterpret_cast<char*>(p.get_buffer()));
  EXPECT_EQ(static_cast<const char*>(p), reinterpret_cast<const char*>(p.get_buffer()));
}

TEST(ByteOrder, SwapReversesInPlaceOnThisHost) {
  // With an odd length the middle byte keeps its place; lengths 1 and 0 leave the data alone.
  unsigned char three[] = {1, 2, 3};
  tev_swap(three, 3);
  EXPECT_EQ(Bytes(three, three + 3), (Bytes{3, 2, 1}));
  unsigned char one[] = {7};
  tev_swap(one, 1);
  EXPECT_EQ(one[0], 7);
  tev_swap(one, 0);
  EXPECT_EQ(one[0], 7);
  EXPECT_EQ(tev_swap16(0x1234), 0x3412);
  EXPECT_EQ(tev_swap32(0x12345678u), 0x78563412u);
}

}  // namespace

namespace {

#if (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
// Under the Itanium C++ ABI a pointer to a virtual member holds 1 + its
// byte offset in the virtual table; hosts built against the exported
// headers depend on this slot order.
template <class F>
std::size_t SlotOf(F member) {
  // Such a pointer is two words, the function word and an adjustment to this. The copy below takes
  // only the first, so another layout has to stop the build here.
  static_assert(sizeof(F) == 2 * sizeof(void*), "Itanium member function pointer");
  std::uintptr_t raw = 0;
  std::memcpy(&raw, &member, sizeof(raw));
  // With 8-byte pointers a raw value of 17 means byte offset 16, which is slot 2.
  return (raw - 1) / sizeof(void*);
}

// The casts pin each exact signature, so a changed parameter or const fails to compile. They also
// turn a member that T inherits, whose pointer has the base class's type, into a pointer to a
// member of T.
template <class T>
void ExpectSlotOrder() {
  // Slots 0 and 1 are the complete and deleting destructors.
  EXPECT_EQ(SlotOf(static_cast<unsigned int (T::*)(int) const>(&T::get_contrib_source)), 2u);
  EXPECT_EQ(SlotOf(static_cast<void (T::*)(int, unsigned int)>(&T::set_contrib_source)), 3u);
  EXPECT_EQ(SlotOf(static_cast<int (T::*)() const>(&T::get_header_size)), 4u);
  EXPECT_EQ(SlotOf(static_cast<bool (T::*)(unsigned short, unsigned char*, int*) const>(&T::get_extension)), 5u);
  EXPECT_EQ(SlotOf(static_cast<void (T::*)(unsigned short, unsigned char*, int)>(&T::set_extension)), 6u);
  // A virtual member added anywhere before this one would shift the slots after it and break these
  // numbers.
  EXPECT_EQ(SlotOf(static_cast<bool (T::*)()>(&T::validate)), 7u);
}

TEST(RtpPacketLayout, VirtualSlotsKeepTheirOrder) {
  ExpectSlotOrder<CTevRtpPacket>();
  ExpectSlotOrder<CRTPFECPacket>();
}
#endif

}  // namespace
