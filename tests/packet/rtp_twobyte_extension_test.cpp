// RFC 8285 two-byte-header extension elements, and the call that reads an
// element of either form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "packet_test_util.h"
#include "tev_rtp_packet.h"

namespace {

using packet_test::Bytes;
using packet_test::MediaPacket;
using packet_test::PacketOf;
using packet_test::SnapshotOf;

// A media packet (CC 0) with the extension bytes ext (header included,
// none when empty) and a 10-byte payload, in a buffer of buffer_size bytes.
Bytes WithExtension(const Bytes& ext) {
  Bytes b = MediaPacket(0);
  if (!ext.empty()) b[0] |= 0x10;
  b.insert(b.end(), ext.begin(), ext.end());
  const Bytes packet = MediaPacket(10);
  b.insert(b.end(), packet.begin() + 12, packet.end());
  return b;
}

void Load(CTevRtpPacket& p, const Bytes& b) {
  p.from_buffer(const_cast<unsigned char*>(b.data()), static_cast<int>(b.size()));
}

// A whole two-byte element: ID, length, then the data bytes.
Bytes Element(std::uint8_t id, const Bytes& data) {
  Bytes e = {id, static_cast<std::uint8_t>(data.size())};
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

Bytes Counting(std::size_t n, std::uint8_t first) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Adds the elements through the several form, each element's ID taken
// from its own header byte.
bool AddAll(CTevRtpPacket& p, std::vector<Bytes> elements) {
  std::vector<unsigned char> ids;
  std::vector<unsigned char*> ptrs;
  std::vector<int> lens;
  for (Bytes& e : elements) {
    ids.push_back(e[0]);
    ptrs.push_back(e.data());
    lens.push_back(static_cast<int>(e.size()));
  }
  return p.add_twobyte_extension_elements(ids.data(), ptrs.data(), lens.data(), static_cast<int>(elements.size()));
}

struct WriteCase {
  const char* name;
  Bytes existing;               // extension bytes before the call; empty for none
  std::vector<Bytes> elements;  // added in order
  Bytes expected;               // the extension bytes after the call
};

class TwoByteWrite : public ::testing::TestWithParam<WriteCase> {};

// Through the several form in one call, and through the single form one
// element at a time: both must write the same bytes, and the payload must
// follow the extension unchanged.
TEST_P(TwoByteWrite, WritesTheListAndMovesThePayload) {
  const WriteCase& c = GetParam();
  const Bytes want = WithExtension(c.expected);
  {
    CTevRtpPacket p(2000);
    Load(p, WithExtension(c.existing));
    ASSERT_TRUE(AddAll(p, c.elements));
    EXPECT_EQ(PacketOf(p), want);
    EXPECT_EQ(p.get_payload_size(), 10);
    EXPECT_EQ(p.get_header_size(), static_cast<int>(12 + c.expected.size()));
  }
  if (c.elements.empty()) return;
  CTevRtpPacket p(2000);
  Load(p, WithExtension(c.existing));
  for (Bytes e : c.elements) ASSERT_TRUE(p.add_twobyte_extension_element(e[0], e.data(), static_cast<int>(e.size())));
  EXPECT_EQ(PacketOf(p), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoByteWrite,
    ::testing::Values(
        WriteCase{"FirstElementCreates0x1000", {}, {{0x01, 0x02, 0xAA, 0xBB}},
                  {0x10, 0x00, 0x00, 0x01, 0x01, 0x02, 0xAA, 0xBB}},
        // A header alone: the two-byte form allows elements without data.
        WriteCase{"EmptyElementIsPadded", {}, {{0x07, 0x00}}, {0x10, 0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00}},
        WriteCase{"IdOver14AndDataOver16", {}, {Element(200, Counting(17, 1))},
                  Concat({{0x10, 0x00, 0x00, 0x05}, Element(200, Counting(17, 1)), {0x00}})},
        WriteCase{"LargestElement", {}, {Element(255, Counting(255, 0))},
                  Concat({{0x10, 0x00, 0x00, 0x41}, Element(255, Counting(255, 0)), {0x00, 0x00, 0x00}})},
        WriteCase{"SeveralFollowOneAnother", {}, {{0x01, 0x01, 0xAA}, {0x22, 0x03, 0xB1, 0xB2, 0xB3}},
                  {0x10, 0x00, 0x00, 0x02, 0x01, 0x01, 0xAA, 0x22, 0x03, 0xB1, 0xB2, 0xB3}},
        // The application bits of an existing extension stay; its padding
        // between elements goes.
        WriteCase{"RebuildKeepsAppBitsDropsPadding",
                  {0x10, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x05, 0x01, 0xEE, 0x00, 0x00, 0x00},
                  {{0x06, 0x00}},
                  {0x10, 0x0A, 0x00, 0x02, 0x05, 0x01, 0xEE, 0x06, 0x00, 0x00, 0x00, 0x00}},
        WriteCase{"NoElementsOnNoExtensionAddsAnEmptyOne", {}, {}, {0x10, 0x00, 0x00, 0x00}},
        WriteCase{"NoElementsRewritesWithoutPadding", {0x10, 0x0F, 0x00, 0x02, 0, 0, 0, 0, 0x09, 0x01, 0x77, 0},
                  {}, {0x10, 0x0F, 0x00, 0x01, 0x09, 0x01, 0x77, 0x00}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

struct FindCase {
  const char* name;
  Bytes extension;
  unsigned char id;
  int offset;  // of the whole element in the packet; -1: not found
  int size;
};

class TwoByteFind : public ::testing::TestWithParam<FindCase> {};

// The object form, the raw form and the either-form call agree on every
// list: where the element is, its size, and its data behind the header.
TEST_P(TwoByteFind, EveryFormFindsTheSameElement) {
  const FindCase& c = GetParam();
  const Bytes bytes = WithExtension(c.extension);
  CTevRtpPacket p(static_cast<int>(bytes.size()));
  Load(p, bytes);
  unsigned char* element = nullptr;
  int size = 0;
  unsigned char* raw = nullptr;
  int raw_size = 0;
  unsigned char* data = nullptr;
  int len = 0;
  const bool found = c.offset >= 0;
  ASSERT_EQ(p.get_twobyte_extension_element(c.id, element, size), found);
  ASSERT_EQ(CTevRtpPacket::get_twobyte_extension_element(p.get_buffer(), c.id, raw, raw_size), found);
  ASSERT_EQ(p.get_extension_element_data(c.id, data, len), found);
  if (!found) return;
  EXPECT_EQ(element, p.get_buffer() + c.offset);
  EXPECT_EQ(size, c.size);
  EXPECT_EQ(raw, element);
  EXPECT_EQ(raw_size, size);
  EXPECT_EQ(data, element + 2);
  EXPECT_EQ(len, c.size - 2);
  // The one-byte calls do not read this form.
  EXPECT_FALSE(p.get_onebyte_extension_element(c.id, element, size));
}

// Extension data starts at offset 16 of the packet.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoByteFind,
    ::testing::Values(
        FindCase{"First", {0x10, 0x00, 0x00, 0x02, 0x01, 0x01, 0xAA, 0x22, 0x03, 0xB1, 0xB2, 0xB3}, 0x01, 16, 3},
        FindCase{"Second", {0x10, 0x00, 0x00, 0x02, 0x01, 0x01, 0xAA, 0x22, 0x03, 0xB1, 0xB2, 0xB3}, 0x22, 19, 5},
        FindCase{"Missing", {0x10, 0x00, 0x00, 0x02, 0x01, 0x01, 0xAA, 0x22, 0x03, 0xB1, 0xB2, 0xB3}, 0x23, -1, 0},
        // ID 0 is padding, never an element.
        FindCase{"PaddingIsNoElement", {0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}, 0x00, -1, 0},
        FindCase{"AfterPadding", {0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x30, 0x02, 0x01, 0x02, 0}, 0x30, 19, 4},
        FindCase{"EmptyElement", {0x10, 0x00, 0x00, 0x01, 0x0C, 0x00, 0x0D, 0x00}, 0x0D, 18, 2},
        FindCase{"AnyAppBits", {0x10, 0x0F, 0x00, 0x01, 0xF0, 0x01, 0x55, 0x00}, 0xF0, 16, 3},
        // A length byte claiming more than the list holds; the walk stops
        // there, also for IDs behind it.
        FindCase{"TruncatedElement", {0x10, 0x00, 0x00, 0x01, 0x01, 0x05, 0xAA, 0xBB}, 0x01, -1, 0},
        // An ID byte in the last place, with no length byte.
        FindCase{"HeaderCutAtTheEnd", {0x10, 0x00, 0x00, 0x01, 0x01, 0x01, 0xAA, 0x02}, 0x02, -1, 0},
        FindCase{"OtherProfile", {0x10, 0x10, 0x00, 0x01, 0x01, 0x01, 0xAA, 0x00}, 0x01, -1, 0}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

TEST(ExtensionElementData, ReadsTheOneByteFormToo) {
  CTevRtpPacket p;
  // ID 1 with 1 data byte, padding, ID 2 with 3 data bytes.
  Load(p, WithExtension({0xBE, 0xDE, 0x00, 0x02, 0x10, 0xAA, 0x00, 0x22, 0xB1, 0xB2, 0xB3, 0x00}));
  unsigned char* data = nullptr;
  int len = 0;
  ASSERT_TRUE(p.get_extension_element_data(2, data, len));
  EXPECT_EQ(data, p.get_buffer() + 20);
  EXPECT_EQ(len, 3);
  ASSERT_TRUE(p.get_extension_element_data(1, data, len));
  EXPECT_EQ(data, p.get_buffer() + 17);
  EXPECT_EQ(len, 1);
  EXPECT_FALSE(p.get_extension_element_data(3, data, len));
  unsigned char* element = nullptr;
  int size = 0;
  EXPECT_FALSE(p.get_twobyte_extension_element(2, element, size));
  EXPECT_FALSE(CTevRtpPacket::get_twobyte_extension_element(p.get_buffer(), 2, element, size));
}

TEST(ExtensionElementData, NothingWithoutAnExtensionOrPastTheBuffer) {
  Bytes plain = WithExtension({});
  CTevRtpPacket p;
  Load(p, plain);
  unsigned char* data = nullptr;
  int len = 0;
  EXPECT_FALSE(p.get_extension_element_data(1, data, len));
  // 0x100 words claimed in a 30-byte buffer.
  Bytes claim = WithExtension({0x10, 0x00, 0x01, 0x00, 0x01, 0x01, 0xAA, 0x00});
  CTevRtpPacket cut(30);
  cut.from_buffer(claim.data(), 30);
  EXPECT_FALSE(cut.get_extension_element_data(1, data, len));
  unsigned char* element = nullptr;
  int size = 0;
  EXPECT_FALSE(cut.get_twobyte_extension_element(1, element, size));
  unsigned char e[3] = {0x02, 0x01, 0xBB};
  const auto before = SnapshotOf(cut);
  EXPECT_FALSE(cut.add_twobyte_extension_element(2, e, 3));
  EXPECT_EQ(SnapshotOf(cut), before);
}

struct RefusedCase {
  const char* name;
  Bytes existing;      // extension before the call; empty for none
  unsigned char id;    // given with the element
  Bytes element;       // empty: a null element
  int len;
};

class TwoByteRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TwoByteRefused, LeavesThePacketUnchanged) {
  const RefusedCase& c = GetParam();
  CTevRtpPacket p(2000);
  Load(p, WithExtension(c.existing));
  const auto before = SnapshotOf(p);
  Bytes element = c.element;
  unsigned char* ptr = element.empty() ? nullptr : element.data();
  EXPECT_FALSE(p.add_twobyte_extension_element(c.id, ptr, c.len));
  // The same element behind a good one in the several form.
  unsigned char good[3] = {0x09, 0x01, 0x99};
  unsigned char ids[2] = {0x09, c.id};
  unsigned char* elements[2] = {good, ptr};
  int lens[2] = {3, c.len};
  EXPECT_FALSE(p.add_twobyte_extension_elements(ids, elements, lens, 2));
  EXPECT_EQ(SnapshotOf(p), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoByteRefused,
    ::testing::Values(
        RefusedCase{"NullElement", {}, 1, {}, 2},
        // One byte cannot hold the header: the length byte would be read
        // past the caller's element.
        RefusedCase{"ShorterThanItsHeader", {}, 1, {0x01}, 1},
        RefusedCase{"NegativeLen", {}, 1, {0x01, 0x00}, -2},
        RefusedCase{"LongerThan257", {}, 1, Concat({{0x01, 0xFF}, Bytes(256, 7)}), 258},
        RefusedCase{"LengthByteSaysMore", {}, 1, {0x01, 0x02, 0xAA}, 3},
        RefusedCase{"LengthByteSaysLess", {}, 1, {0x01, 0x00, 0xAA}, 3},
        RefusedCase{"OtherIdThanGiven", {}, 2, {0x01, 0x01, 0xAA}, 3},
        RefusedCase{"PaddingByteAsId", {}, 0, {0x00, 0x01, 0xAA}, 3},
        RefusedCase{"OntoAOneByteExtension", {0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAA, 0x00, 0x00}, 1, {0x01, 0x01, 0xAA},
                    3},
        RefusedCase{"OntoAnotherProfile", {0x12, 0x34, 0x00, 0x01, 1, 2, 3, 4}, 1, {0x01, 0x01, 0xAA}, 3},
        RefusedCase{"OntoATruncatedList", {0x10, 0x00, 0x00, 0x01, 0x05, 0x09, 0xAA, 0xBB}, 1, {0x01, 0x01, 0xAA},
                    3}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(TwoByteElements, OneByteCallsRefuseATwoByteExtension) {
  CTevRtpPacket p;
  Load(p, WithExtension({0x10, 0x00, 0x00, 0x01, 0x01, 0x01, 0xAA, 0x00}));
  const auto before = SnapshotOf(p);
  unsigned char one[2] = {0x10, 0xAA};
  EXPECT_FALSE(p.add_onebyte_extension_element(1, one, 2));
  EXPECT_EQ(SnapshotOf(p), before);
}

TEST(TwoByteElements, SeveralFormChecksCountAndArrays) {
  Bytes bytes = MediaPacket(10);
  CTevRtpPacket p(bytes.data(), 22);
  const auto before = SnapshotOf(p);
  unsigned char e[3] = {0x01, 0x01, 0xAA};
  unsigned char* elements[1] = {e};
  int lens[1] = {3};
  EXPECT_FALSE(p.add_twobyte_extension_elements(nullptr, elements, lens, -1));
  EXPECT_FALSE(p.add_twobyte_extension_elements(nullptr, nullptr, lens, 1));
  EXPECT_FALSE(p.add_twobyte_extension_elements(nullptr, elements, nullptr, 1));
  EXPECT_EQ(SnapshotOf(p), before);
  // Null ids: the header alone is checked.
  ASSERT_TRUE(p.add_twobyte_extension_elements(nullptr, elements, lens, 1));
  EXPECT_EQ(PacketOf(p), WithExtension({0x10, 0x00, 0x00, 0x01, 0x01, 0x01, 0xAA, 0x00}));
}

TEST(TwoByteElements, GrowthPastTheBufferIsRefused) {
  Bytes bytes = MediaPacket(10);
  unsigned char e[3] = {0x01, 0x01, 0xAA};
  CTevRtpPacket tight(29);  // the extension needs 8 more bytes: 30
  tight.from_buffer(bytes.data(), 22);
  const auto before = SnapshotOf(tight);
  EXPECT_FALSE(tight.add_twobyte_extension_element(1, e, 3));
  EXPECT_EQ(SnapshotOf(tight), before);
  CTevRtpPacket exact(30);
  exact.from_buffer(bytes.data(), 22);
  ASSERT_TRUE(exact.add_twobyte_extension_element(1, e, 3));
  EXPECT_EQ(exact.get_packet_size(), 30);
}

// An existing list rebuilt with the new element may hold at most 1248
// bytes, as for the one-byte form.
TEST(TwoByteElements, RebuiltListOver1248BytesIsRefused) {
  const Bytes big = Element(1, Bytes(255, 0x55));  // 257 bytes
  Bytes ext = {0x10, 0x00, 0x01, 0x01};              // 257 words = 1028 bytes
  for (int i = 0; i < 4; ++i) ext.insert(ext.end(), big.begin(), big.end());
  ext.resize(4 + 1028, 0);
  CTevRtpPacket p(4000);
  Load(p, WithExtension(ext));
  Bytes fits = Element(2, Bytes(218, 0x66));  // 1028 + 220 = 1248
  Bytes over = Element(2, Bytes(219, 0x66));
  const auto before = SnapshotOf(p);
  EXPECT_FALSE(p.add_twobyte_extension_element(2, over.data(), static_cast<int>(over.size())));
  EXPECT_EQ(SnapshotOf(p), before);
  ASSERT_TRUE(p.add_twobyte_extension_element(2, fits.data(), static_cast<int>(fits.size())));
  EXPECT_EQ(p.get_header_size(), 12 + 4 + 1248);
  unsigned char* data = nullptr;
  int len = 0;
  ASSERT_TRUE(p.get_extension_element_data(2, data, len));
  EXPECT_EQ(Bytes(data, data + len), Bytes(218, 0x66));
}

}  // namespace
