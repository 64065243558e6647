// Whole header extensions and RFC 5285 one-byte-header elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "packet_test_util.h"
#include "tev_rtp_packet.h"

namespace {

using packet_test::Bytes;
using packet_test::MediaPacket;
using packet_test::SnapshotOf;

// Loads into an existing object, so the buffer keeps the capacity that the test chose for it.
void Load(CTevRtpPacket& p, const Bytes& b) {
  p.from_buffer(const_cast<unsigned char*>(b.data()), static_cast<int>(b.size()));
}

Bytes Payload10() {
  const Bytes packet = MediaPacket(10);
  return Bytes(packet.begin() + 12, packet.end());
}

// A media packet (CC 0) with the extension bytes ext (header included) and a
// 10-byte payload.
Bytes WithExtension(const Bytes& ext) {
  Bytes b = MediaPacket(0);
  // 0x10 is the X bit; without it the extension bytes would count as payload.
  b[0] |= 0x10;
  b.insert(b.end(), ext.begin(), ext.end());
  const Bytes payload = Payload10();
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// An element is passed with its header byte: the ID in the high four bits and the data length
// minus one in the low four. 0x10 is ID 1 with one data byte, 0x21 is ID 2 with two.
class OneByteElements : public ::testing::Test {
 protected:
  unsigned char first_[2] = {0x10, 0xAA};
  unsigned char second_[3] = {0x21, 0xBB, 0xCC};
};

// The 2-byte element is padded to one 4-byte word, and the extension header takes 4 more, so the
// packet grows from 22 to 30 bytes while the payload stays at 10.
TEST_F(OneByteElements, FirstElementCreatesTheExtension) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  ASSERT_TRUE(p.add_onebyte_extension_element(1, first_, 2));
  EXPECT_EQ(packet_test::PacketOf(p), WithExtension({0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAA, 0x00, 0x00}));
  EXPECT_TRUE(p.get_extension_flag());
  EXPECT_EQ(p.get_packet_size(), 30);
  EXPECT_EQ(p.get_payload_size(), 10);
}

// The new element goes straight after the old one, not after its padding: 2 + 3 = 5 bytes, padded
// to 8, so the length is 2 words. The payload then starts at 12 + 4 + 8 = 24.
TEST_F(OneByteElements, SecondElementRebuildsTheList) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  ASSERT_TRUE(p.add_onebyte_extension_element(1, first_, 2));
  ASSERT_TRUE(p.add_onebyte_extension_element(2, second_, 3));
  EXPECT_EQ(packet_test::PacketOf(p),
            WithExtension({0xBE, 0xDE, 0x00, 0x02, 0x10, 0xAA, 0x21, 0xBB, 0xCC, 0x00, 0x00, 0x00}));
  EXPECT_EQ(p.get_packet_size(), 34);
  EXPECT_EQ(p.get_payload_ptr(), p.get_buffer() + 24);

  unsigned char* element = nullptr;
  int size = 0;
  ASSERT_TRUE(p.get_onebyte_extension_element(2, element, size));
  // The list starts at 16 and the first element takes 2 bytes, so the second is at 18. The
  // returned pointer and size include the element's header byte.
  EXPECT_EQ(element, p.get_buffer() + 18);
  EXPECT_EQ(size, 3);
  EXPECT_FALSE(p.get_onebyte_extension_element(3, element, size));
  // The static overload gets no buffer size, so it can only go by the lengths written in the
  // packet.
  ASSERT_TRUE(CTevRtpPacket::get_onebyte_extension_element(p.get_buffer(), 1, element, size));
  EXPECT_EQ(element, p.get_buffer() + 16);
  EXPECT_EQ(size, 2);
}

// Zero bytes may stand in front of an element. The search steps over those at 16 and 17; a rebuild
// copies only the elements and puts the padding at the end.
TEST_F(OneByteElements, LeadingPaddingIsSkippedAndDroppedOnRebuild) {
  CTevRtpPacket p;
  Load(p, WithExtension({0xBE, 0xDE, 0x00, 0x01, 0x00, 0x00, 0x10, 0xAA}));
  unsigned char* element = nullptr;
  int size = 0;
  ASSERT_TRUE(p.get_onebyte_extension_element(1, element, size));
  EXPECT_EQ(element, p.get_buffer() + 18);
  ASSERT_TRUE(p.add_onebyte_extension_element(2, second_, 3));
  EXPECT_EQ(packet_test::PacketOf(p),
            WithExtension({0xBE, 0xDE, 0x00, 0x02, 0x10, 0xAA, 0x21, 0xBB, 0xCC, 0x00, 0x00, 0x00}));
}

// Adding nothing to an existing list still rebuilds it. Without the six zero bytes, 2 bytes remain
// and are padded to 4, so the payload moves back by one word and the packet shrinks from 34 to 30.
TEST_F(OneByteElements, ShorterRebuiltListMovesThePayloadBack) {
  CTevRtpPacket p;
  Load(p, WithExtension({0xBE, 0xDE, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x10, 0xAA}));
  ASSERT_TRUE(p.add_onebyte_extension_elements(nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(packet_test::PacketOf(p), WithExtension({0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAA, 0x00, 0x00}));
  EXPECT_EQ(p.get_packet_size(), 30);
}

// With no list to rebuild, zero elements still produce a 4-byte extension header with length 0,
// and the X bit is set.
TEST_F(OneByteElements, ZeroElementsOnAPacketWithoutExtensionAddsAnEmptyOne) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  ASSERT_TRUE(p.add_onebyte_extension_elements(nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(packet_test::PacketOf(p), WithExtension({0xBE, 0xDE, 0x00, 0x00}));
}

// One call with two elements gives the same bytes as two calls with one each. The IDs, pointers
// and lengths are parallel arrays.
TEST_F(OneByteElements, SeveralElementsFollowOneAnother) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  unsigned char ids[2] = {1, 2};
  unsigned char* elements[2] = {first_, second_};
  int lens[2] = {2, 3};
  ASSERT_TRUE(p.add_onebyte_extension_elements(ids, elements, lens, 2));
  EXPECT_EQ(packet_test::PacketOf(p),
            WithExtension({0xBE, 0xDE, 0x00, 0x02, 0x10, 0xAA, 0x21, 0xBB, 0xCC, 0x00, 0x00, 0x00}));
}

// An element has at most 17 bytes, one header byte and 16 data bytes, so 18 is refused; so are an
// empty and a null one. One snapshot covers all six calls, so none of them may leave a partial
// change.
TEST_F(OneByteElements, BadElementsLeaveThePacketUnchanged) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  unsigned char big[18] = {0x1F};
  const auto before = SnapshotOf(p);
  EXPECT_FALSE(p.add_onebyte_extension_element(1, big, 18));
  EXPECT_FALSE(p.add_onebyte_extension_element(1, first_, 0));
  EXPECT_FALSE(p.add_onebyte_extension_element(1, nullptr, 2));
  unsigned char* elements[3] = {first_, second_, nullptr};
  int lens[3] = {2, 3, 2};
  EXPECT_FALSE(p.add_onebyte_extension_elements(nullptr, elements, lens, 3));
  EXPECT_FALSE(p.add_onebyte_extension_elements(nullptr, elements, lens, -1));
  EXPECT_FALSE(p.add_onebyte_extension_elements(nullptr, nullptr, lens, 1));
  EXPECT_EQ(SnapshotOf(p), before);
}

struct DisagreeingElement {
  const char* name;
  unsigned char id;
  Bytes element;
  int len;
};

// Elements whose header byte does not say what the caller says of them: a
// list with one of them would be walked wrongly by every reader.
class DisagreeingElements : public ::testing::TestWithParam<DisagreeingElement> {};

TEST_P(DisagreeingElements, AreRefusedWithThePacketUnchanged) {
  const DisagreeingElement& c = GetParam();
  Bytes element = c.element;
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "added to an extension" : "first element");
    Bytes bytes = MediaPacket(10);
    CTevRtpPacket p(bytes.data(), 22);
    unsigned char good[2] = {0x40, 0x77};
    if (existing) {
      ASSERT_TRUE(p.add_onebyte_extension_element(4, good, 2));
    }
    const auto before = SnapshotOf(p);
    EXPECT_FALSE(p.add_onebyte_extension_element(c.id, element.data(), c.len));
    unsigned char ids[2] = {4, c.id};
    unsigned char* elements[2] = {good, element.data()};
    int lens[2] = {2, c.len};
    EXPECT_FALSE(p.add_onebyte_extension_elements(ids, elements, lens, 2));
    EXPECT_EQ(SnapshotOf(p), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisagreeingElements,
    ::testing::Values(
        // Header 0x35 names ID 3 with 6 data bytes; the caller gives one byte.
        DisagreeingElement{"HeaderLongerThanLen", 3, {0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, 1},
        DisagreeingElement{"HeaderShorterThanLen", 3, {0x30, 0xAA, 0xBB}, 3},
        DisagreeingElement{"OtherIdThanGiven", 2, {0x10, 0xAA}, 2},
        DisagreeingElement{"PaddingByteAsHeader", 0, {0x00, 0xAA}, 2}),
    [](const ::testing::TestParamInfo<DisagreeingElement>& info) { return info.param.name; });

TEST_F(OneByteElements, NullIdsCheckTheHeaderByteAlone) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  unsigned char* elements[2] = {first_, second_};
  int lens[2] = {2, 3};
  ASSERT_TRUE(p.add_onebyte_extension_elements(nullptr, elements, lens, 2));
  int wrong[2] = {2, 2};
  const auto before = SnapshotOf(p);
  EXPECT_FALSE(p.add_onebyte_extension_elements(nullptr, elements, wrong, 2));
  EXPECT_EQ(SnapshotOf(p), before);
  unsigned char* found = nullptr;
  int size = 0;
  ASSERT_TRUE(p.get_onebyte_extension_element(2, found, size));
  EXPECT_EQ(size, 3);
}

struct MalformedExtension {
  // Becomes part of the test name through the lambda below, so it must be unique and hold only
  // letters, digits and underscores.
  const char* name;
  Bytes extension;  // extension header and data
};

// Extensions that neither the search nor an addition may take apart.
class MalformedOneByteExtension : public ::testing::TestWithParam<MalformedExtension> {};

// The element to add is well formed, so the refusal comes from the extension already there. ID 1
// is searched because both cases hold a byte that looks like its header, which a lenient scan
// would return.
TEST_P(MalformedOneByteExtension, IsNeitherSearchedNorRebuilt) {
  CTevRtpPacket p;
  Load(p, WithExtension(GetParam().extension));
  const auto before = SnapshotOf(p);
  unsigned char element[2] = {0x30, 0x01};
  EXPECT_FALSE(p.add_onebyte_extension_element(3, element, 2));
  EXPECT_EQ(SnapshotOf(p), before);
  unsigned char* found = nullptr;
  int size = 0;
  EXPECT_FALSE(p.get_onebyte_extension_element(1, found, size));
  EXPECT_FALSE(CTevRtpPacket::get_onebyte_extension_element(p.get_buffer(), 1, found, size));
}

// The first case differs from a valid list only in its profile, which is not 0xBEDE. In the
// second, 0x1F means 1 + 16 = 17 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedOneByteExtension,
    ::testing::Values(MalformedExtension{"NotOneByteProfile", {0x10, 0x00, 0x00, 0x01, 0x10, 0xAA, 0x00, 0x00}},
                      // The ID 1 element claims 16 data bytes in a 4-byte list.
                      MalformedExtension{"TruncatedElement", {0xBE, 0xDE, 0x00, 0x01, 0x1F, 0xAA, 0x00, 0x00}}),
    [](const ::testing::TestParamInfo<MalformedExtension>& info) { return info.param.name; });

TEST_F(OneByteElements, ExtensionRunningPastTheBufferIsNotScanned) {
  // Length 0x0100 words: far beyond the 30-byte buffer.
  Bytes bytes = WithExtension({0xBE, 0xDE, 0x01, 0x00, 0x10, 0xAA, 0x00, 0x00});
  // The buffer ends exactly with the packet (12 + 8 + 10 = 30). The element at offset 16 does lie
  // inside it, but a list whose claimed end is outside is not searched at all.
  CTevRtpPacket p(30);
  p.from_buffer(bytes.data(), 30);
  unsigned char* found = nullptr;
  int size = 0;
  EXPECT_FALSE(p.get_onebyte_extension_element(1, found, size));
  const auto before = SnapshotOf(p);
  EXPECT_FALSE(p.add_onebyte_extension_element(2, second_, 3));
  EXPECT_EQ(SnapshotOf(p), before);
}

// Tests both sides of the limit: 22 + 8 = 30 fails in a 29-byte buffer and exactly fills a 30-byte
// one. The second element would need another word, 34 bytes, and is refused.
TEST_F(OneByteElements, GrowthPastTheBufferIsRefused) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(29);  // the extension needs 8 more bytes: 30
  p.from_buffer(bytes.data(), 22);
  const auto before = SnapshotOf(p);
  EXPECT_FALSE(p.add_onebyte_extension_element(1, first_, 2));
  EXPECT_EQ(SnapshotOf(p), before);

  CTevRtpPacket q(30);
  q.from_buffer(bytes.data(), 22);
  ASSERT_TRUE(q.add_onebyte_extension_element(1, first_, 2));
  const auto full = SnapshotOf(q);
  EXPECT_FALSE(q.add_onebyte_extension_element(2, second_, 3));
  EXPECT_EQ(SnapshotOf(q), full);
}

// An existing list rebuilt with the new element may hold at most 1248 bytes.
TEST(OneByteElementLimit, RebuiltListOver1248BytesIsRefused) {
  // The largest possible element: 0x1F announces 16 data bytes, 17 with the header byte.
  Bytes element(17, 0x55);
  element[0] = 0x1F;
  Bytes list;
  for (int i = 0; i < 72; ++i) list.insert(list.end(), element.begin(), element.end());  // 1224 bytes
  Bytes ext = {0xBE, 0xDE, 0x01, 0x33};  // 307 words = 1228 bytes
  ext.insert(ext.end(), list.begin(), list.end());
  // Adds the 4 padding bytes between the 1224 bytes of elements and the declared 1228.
  ext.resize(4 + 1228, 0);
  // The buffer is far larger than needed, so the refusal below can only come from the list limit.
  CTevRtpPacket p(4000);
  Load(p, WithExtension(ext));
  // The old padding is dropped before the sum is made: 1224 + 17 = 1241.
  ASSERT_TRUE(p.add_onebyte_extension_element(1, element.data(), 17));  // 1241 -> 1244 bytes
  EXPECT_EQ(p.get_header_size(), 12 + 4 + 1244);
  const auto before = SnapshotOf(p);
  EXPECT_FALSE(p.add_onebyte_extension_element(1, element.data(), 17));  // 1241 + 17 -> 1260
  EXPECT_EQ(SnapshotOf(p), before);
  unsigned char seven[7] = {0x25, 1, 2, 3, 4, 5, 6};
  // The limit is inclusive: a list of exactly 1248 bytes is accepted and needs no padding.
  ASSERT_TRUE(p.add_onebyte_extension_element(2, seven, 7));  // 1241 + 7 = 1248 exactly
  EXPECT_EQ(p.get_header_size(), 12 + 4 + 1248);
}

// The length is read as the room in the output and written back as the number of bytes copied: 100
// becomes 8, the whole extension, and 4 stays 4, a cut copy. The first argument must match the
// profile stored in the packet.
TEST(WholeExtension, GetCopiesAtMostTheCallersLength) {
  CTevRtpPacket p;
  Load(p, WithExtension({0x12, 0x34, 0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8}));
  unsigned char out[100] = {};
  int n = 100;
  ASSERT_TRUE(p.get_extension(0x1234, out, &n));
  EXPECT_EQ(n, 8);
  // The ninth byte is compared too, to show that nothing is written after the 8 copied bytes.
  EXPECT_EQ(Bytes(out, out + 9), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  unsigned char four[4] = {};
  n = 4;
  ASSERT_TRUE(p.get_extension(0x1234, four, &n));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Bytes(four, four + 4), (Bytes{1, 2, 3, 4}));
  // Set again because the call before left 4 in it.
  n = 100;
  EXPECT_FALSE(p.get_extension(0x4321, out, &n));
  EXPECT_FALSE(p.get_extension(0x1234, nullptr, &n));
  EXPECT_FALSE(p.get_extension(0x1234, out, nullptr));
  n = -1;
  EXPECT_FALSE(p.get_extension(0x1234, out, &n));
}

TEST(WholeExtension, GetWithoutExtensionOrOutsideTheBufferIsFalse) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket plain(bytes.data(), 22);
  unsigned char out[16];
  int n = 16;
  EXPECT_FALSE(plain.get_extension(0, out, &n));
  CTevRtpPacket tiny(14);
  tiny.set_extension_flag(true);  // the extension header would end at 16
  EXPECT_FALSE(tiny.get_extension(0, out, &n));
  // Data beyond the buffer: 8 words claimed in a 24-byte buffer.
  Bytes claim = WithExtension({0x00, 0x00, 0x00, 0x08, 1, 2, 3, 4});
  CTevRtpPacket cut(24);
  cut.from_buffer(claim.data(), 24);
  // The data starts at 16, so 16 bytes would end at 32, past the 24-byte buffer. Asking for 8 ends
  // exactly at 24 and succeeds: the check is on the bytes to be copied, not on the 32 claimed.
  n = 16;
  EXPECT_FALSE(cut.get_extension(0, out, &n));
  n = 8;
  EXPECT_TRUE(cut.get_extension(0, out, &n));
}

// Five bytes are padded with zeros to 8, and the length field says 2 words. A packet that already
// has an extension keeps it: the second call, with another profile, neither replaces nor appends.
TEST(WholeExtension, SetAddsPaddedDataOnce) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  unsigned char data[5] = {0xD1, 0xD2, 0xD3, 0xD4, 0xD5};
  p.set_extension(0x1234, data, 5);
  EXPECT_EQ(packet_test::PacketOf(p),
            WithExtension({0x12, 0x34, 0x00, 0x02, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0x00, 0x00, 0x00}));
  EXPECT_EQ(p.get_header_size(), 24);
  const auto once = SnapshotOf(p);
  p.set_extension(0x5678, data, 5);
  EXPECT_EQ(SnapshotOf(p), once);
}

TEST(WholeExtension, SetRefusesBadArgumentsAndGrowthPastTheBuffer) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(33);  // 5 data bytes need 12 more: 34
  p.from_buffer(bytes.data(), 22);
  const auto before = SnapshotOf(p);
  unsigned char data[5] = {1, 2, 3, 4, 5};
  p.set_extension(1, data, 5);
  p.set_extension(1, nullptr, 5);
  p.set_extension(1, data, 0);
  p.set_extension(1, data, -4);
  // 65529 is padded to 65532, and with the 4-byte extension header that is 65536, which wraps to 0
  // in the 16-bit extension size. 65528 + 4 = 65532 still fits.
  std::vector<unsigned char> huge(65529, 1);
  // Room for either size, so the refusal comes from the size limit and not from the buffer.
  CTevRtpPacket large(70000);
  large.from_buffer(bytes.data(), 22);
  const auto large_before = SnapshotOf(large);
  large.set_extension(1, huge.data(), 65529);
  EXPECT_EQ(SnapshotOf(large), large_before);
  large.set_extension(1, huge.data(), 65528);  // the largest that the header size can express
  EXPECT_EQ(large.get_header_size(), 12 + 4 + 65528);
  // Checked last, so it covers all four refused calls on p.
  EXPECT_EQ(SnapshotOf(p), before);
}

}  // namespace
