// Building: byte-exact packets in both wire forms, the room and argument
// rules, and the sizes around the limits of the count field and the length
// field.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rtcp_stack_fixture.h"
#include "tev_rtcp_stack.h"

namespace tevrtp_test {
namespace {

// Output buffers are filled with this before a build, so that a byte the builder had no business
// writing shows up. It occurs in none of the expected packets below.
constexpr std::uint8_t kFill = 0xEE;

// Field by field these are bytes 8 to 27 of kSrOneBlock: the two NTP words, the RTP timestamp, the
// packet count and the octet count.
const rtcp_sender_info_t kInfo = {0xAABBCCDDu, 0x11223344u, 0x55667788u, 0x10u, 0x400u};

// The block that starts at byte 28 of kSrOneBlock. Its fraction 0x40 and cumulative count 0x000102
// share one word on the wire, 40 00 01 02.
rtcp_report_block_t VectorBlock() {
  rtcp_report_block_t b{};
  b.ssrc = 0x0A0B0C0Du;
  b.fraction_lost = 0x40;
  b.cumulative_lost = 0x000102;
  b.highest_seq = 0x00010005u;
  b.jitter = 0x20u;
  b.lsr = 0x12345678u;
  b.dlsr = 0x8000u;
  return b;
}

// The length field of a packet of the given size, as each form counts it.
int LengthField(Form form, int bytes) { return bytes / 4 - (form == Form::kRfc3550 ? 1 : 0); }
// The largest packet the 16-bit field can describe in each form.
int MaxPacketBytes(Form form) { return (65535 + (form == Form::kRfc3550 ? 1 : 0)) * 4; }

// RFC 3550 6.4.1 layout with one report block; the length field counts the
// 13 words including the header.
constexpr std::uint8_t kSrOneBlock[] = {
    0x81, 0xC8, 0x00, 0x0D, 0x01, 0x02, 0x03, 0x04,                          // header, SSRC
    0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // NTP, RTP ts
    0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x04, 0x00,                          // packet, octet count
    0x0A, 0x0B, 0x0C, 0x0D, 0x40, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00, 0x05,  // block: ssrc, loss, seq
    0x00, 0x00, 0x00, 0x20, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x80, 0x00,  // jitter, lsr, dlsr
};
// Count 0 leaves the header and the sender's SSRC: 8 bytes, and a length of 2 words in this form.
constexpr std::uint8_t kRrEmpty[] = {0x80, 0xC9, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44};
// The count in the low five bits of the first byte is the number of SSRCs: 4 + 2 * 4 = 12 bytes,
// length 3.
constexpr std::uint8_t kByeTwo[] = {0x82, 0xCB, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
// PLI (RFC 4585 6.3.1): FMT 1, no FCI.
constexpr std::uint8_t kPsfbPli[] = {0x81, 0xCE, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11, 0xAA, 0xAA, 0xAA, 0xAA};
// Generic NACK (RFC 4585 6.2.1): FMT 1, PID 16, BLP 0x0005.
constexpr std::uint8_t kRtpfbNack[] = {0x81, 0xCD, 0x00, 0x04, 0x11, 0x11, 0x11, 0x11,
                                       0xAA, 0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x00, 0x05};
// CNAME "hello": 11 bytes of chunk, then the null octet that ends the item list.
constexpr std::uint8_t kSdesHello[] = {0x81, 0xCA, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04,
                                       0x01, 0x05, 'h',  'e',  'l',  'l',  'o',  0x00};
// CNAME "ab" ends on a word boundary: no zero byte follows it.
constexpr std::uint8_t kSdesAb[] = {0x81, 0xCA, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 'a', 'b'};
// APP subtype 3, name "TEST", one data word.
constexpr std::uint8_t kAppTest[] = {0x83, 0xCC, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04,
                                     'T',  'E',  'S',  'T',  0xDE, 0xAD, 0xBE, 0xEF};

// The same packets in the RFC 3550 form: lengths count the words minus one
// (RFC 3550 6.4.1), and every SDES item list ends with a null item (6.5).
constexpr std::uint8_t kSrOneBlockRfc[] = {
    0x81, 0xC8, 0x00, 0x0C, 0x01, 0x02, 0x03, 0x04,                          // header, SSRC
    0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // NTP, RTP ts
    0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x04, 0x00,                          // packet, octet count
    0x0A, 0x0B, 0x0C, 0x0D, 0x40, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00, 0x05,  // block: ssrc, loss, seq
    0x00, 0x00, 0x00, 0x20, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x80, 0x00,  // jitter, lsr, dlsr
};
// Differs from kRrEmpty in the length field alone: 8 bytes are 2 words, written as 1.
constexpr std::uint8_t kRrEmptyRfc[] = {0x80, 0xC9, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44};
constexpr std::uint8_t kByeTwoRfc[] = {0x82, 0xCB, 0x00, 0x02, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
constexpr std::uint8_t kPsfbPliRfc[] = {0x81, 0xCE, 0x00, 0x02, 0x11, 0x11, 0x11, 0x11, 0xAA, 0xAA, 0xAA, 0xAA};
constexpr std::uint8_t kRtpfbNackRfc[] = {0x81, 0xCD, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11,
                                          0xAA, 0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x00, 0x05};
// The text ends at byte 15, so the zero that fills the word already serves as the null item. The
// packet stays at 16 bytes and just the length differs from kSdesHello.
constexpr std::uint8_t kSdesHelloRfc[] = {0x81, 0xCA, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04,
                                          0x01, 0x05, 'h',  'e',  'l',  'l',  'o',  0x00};
// "ab" ends on a word boundary: a whole word follows, its first byte the null item.
constexpr std::uint8_t kSdesAbRfc[] = {0x81, 0xCA, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04,
                                       0x01, 0x02, 'a',  'b',  0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t kAppTestRfc[] = {0x83, 0xCC, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04,
                                        'T',  'E',  'S',  'T',  0xDE, 0xAD, 0xBE, 0xEF};

// Four octets with no terminator, as the APP name field has a fixed width. The compound cases in
// NullCases also use it as a 4-byte input.
const std::uint8_t kName[4] = {'T', 'E', 'S', 'T'};
const std::uint8_t kData[4] = {0xDE, 0xAD, 0xBE, 0xEF};
// PID 16 reports packet 16 itself; bits 0 and 2 of the BLP add packets 17 and 19.
const std::uint8_t kNackFci[4] = {0x00, 0x10, 0x00, 0x05};

using BuildFn = std::function<int(ITevRTCPStack&, unsigned char*, int*)>;

// One build call and what it must produce in each wire form. The same call runs against both
// forms; Expected() picks the bytes to compare with.
struct VectorCase {
  const char* name;
  BuildFn build;
  Bytes documented;
  Bytes rfc3550;
  // This can exceed what is written: an SDES chunk reserves 264 bytes whatever its text, so
  // "hello" asks for 4 + 264 = 268 and then writes 16.
  int reserved;  // the capacity the call asks for
};

// Deduces the size from the array itself, so an expected packet can't be paired with a wrong
// length.
template <std::size_t N>
Bytes B(const std::uint8_t (&a)[N]) {
  return Bytes(a, a + N);
}

// The lambdas run long after this function has returned, so they capture the local blocks, chunks
// and SSRCs by value. kInfo, kName, kData and kNackFci have static storage and need no capture.
std::vector<VectorCase> VectorCases() {
  const rtcp_report_block_t block = VectorBlock();
  const rtcp_sdes_chunk_t hello = MakeChunk(0x01020304u, 1, "hello");
  const rtcp_sdes_chunk_t ab = MakeChunk(0x01020304u, 1, "ab");
  const std::uint32_t byeSsrcs[2] = {0x11111111u, 0x22222222u};
  return {
      {"SrOneBlock", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         // 4 header + 4 SSRC + 20 sender info + 24 for the block = 52 bytes.
         return s.BuildSRPacket(0x01020304u, &kInfo, &block, 1, b, l);
       }, B(kSrOneBlock), B(kSrOneBlockRfc), 52},
      {"RrNoBlocks", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         // The pointer is valid although the count is 0, because a null block pointer is refused
         // even with nothing to read; see RrBlocks in NullCases.
         return s.BuildRRPacket(0x11223344u, &block, 0, b, l);
       }, B(kRrEmpty), B(kRrEmptyRfc), 8},
      {"SrWithoutInfoIsRr", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         // Null sender info turns the report into an RR, hence the same expected bytes and the
         // same 8-byte requirement as the case above.
         return s.BuildSRPacket(0x11223344u, nullptr, &block, 0, b, l);
       }, B(kRrEmpty), B(kRrEmptyRfc), 8},
      {"ByeTwoSources", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         return s.BuildBYEPacket(byeSsrcs, 2, b, l);
       }, B(kByeTwo), B(kByeTwoRfc), 12},
      {"PsfbPliWithoutFci", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         // A null FCI is accepted as long as its length is 0. What remains is the header and two
         // SSRCs, 12 bytes.
         return s.BuildPSFBPacket(0x11111111u, 0xAAAAAAAAu, 1, nullptr, 0, b, l);
       }, B(kPsfbPli), B(kPsfbPliRfc), 12},
      {"RtpfbNack", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         return s.BuildRTPFBPacket(0x11111111u, 0xAAAAAAAAu, 1, kNackFci, 4, b, l);
       }, B(kRtpfbNack), B(kRtpfbNackRfc), 16},
      {"SdesFiveByteText", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         return s.BuildSDESPacket(&hello, 1, b, l);
       }, B(kSdesHello), B(kSdesHelloRfc), 268},
      {"SdesTextEndingOnWord", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         // The one case here whose size depends on the form: 12 bytes as documented, 16 with the
         // RFC 3550 null item. The reservation covers both, so it is the same.
         return s.BuildSDESPacket(&ab, 1, b, l);
       }, B(kSdesAb), B(kSdesAbRfc), 268},
      {"AppOneWord", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         return s.BuildAPPPacket(0x01020304u, 3, kName, kData, 4, b, l);
       }, B(kAppTest), B(kAppTestRfc), 16},
      {"AppSubtypeKeepsLowFiveBits", [=](ITevRTCPStack& s, unsigned char* b, int* l) {
         // 0x23 & 0x1F = 3, so the result must equal that of the case with subtype 3.
         return s.BuildAPPPacket(0x01020304u, 0x23, kName, kData, 4, b, l);
       }, B(kAppTest), B(kAppTestRfc), 16},
  };
}

class BuildVectorTest : public FormCaseTest<VectorCase> {
 protected:
  // GetParam() carries the wire form along with the case, Param() gives the case alone.
  const Bytes& Expected() const { return GetParam().form == Form::kDocumented ? Param().documented : Param().rfc3550; }
};

TEST_P(BuildVectorTest, WritesExactBytesAndNothingBeyond) {
  const VectorCase& c = Param();
  // Larger than the biggest reservation among the cases, 268, so capacity plays no part here.
  Bytes buf(600, kFill);
  // The capacity leaves out the last byte of the buffer, so the loop at the end also covers a byte
  // the builder was never offered.
  int len = static_cast<int>(buf.size()) - 1;
  ASSERT_EQ(c.build(*stack_, buf.data(), &len), 0);
  ASSERT_EQ(len, static_cast<int>(Expected().size()));
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), Expected());
  // Starts at the written size and not at the capacity: even room that was granted must keep its
  // fill when it isn't used.
  for (std::size_t i = static_cast<std::size_t>(len); i < buf.size(); ++i) ASSERT_EQ(buf[i], kFill) << "byte " << i;
}

// One byte short: -1, the requirement in *len, the buffer untouched; that
// requirement as the capacity then succeeds.
TEST_P(BuildVectorTest, CapacityOneShortReportsRequirementThenExactSucceeds) {
  const VectorCase& c = Param();
  // The eight extra bytes let a write past the requirement show up in the comparison instead of
  // running off the buffer.
  Bytes buf(static_cast<std::size_t>(c.reserved) + 8, kFill);
  int len = c.reserved - 1;
  ASSERT_EQ(c.build(*stack_, buf.data(), &len), -1);
  // The requirement is the reservation and not the final size: the SDES cases report 268 although
  // they write 16 bytes or fewer.
  EXPECT_EQ(len, c.reserved);
  EXPECT_EQ(buf, Bytes(buf.size(), kFill));

  // len still holds the requirement from the failed call and is passed on as it is. This is the
  // retry a caller would do: ask, make room, call again.
  ASSERT_EQ(c.build(*stack_, buf.data(), &len), 0);
  // On success the meaning of len changes from capacity to bytes written, which may be less than
  // the requirement just reported.
  EXPECT_EQ(len, static_cast<int>(Expected().size()));
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), Expected());
}

TEST_P(BuildVectorTest, NonPositiveCapacityIsRefusedWithLenUnchanged) {
  const VectorCase& c = Param();
  Bytes buf(600, kFill);
  // Unlike a capacity that is positive but too small, these get no requirement back: len keeps
  // what the caller put in.
  for (int capacity : {0, -1, INT_MIN}) {
    int len = capacity;
    EXPECT_EQ(c.build(*stack_, buf.data(), &len), -1);
    EXPECT_EQ(len, capacity);
  }
  // Without a len pointer there is neither a capacity nor a place to report to, so the call must
  // fail without writing.
  EXPECT_EQ(c.build(*stack_, buf.data(), nullptr), -1);
  EXPECT_EQ(buf, Bytes(buf.size(), kFill));
}

INSTANTIATE_TEST_SUITE_P(RtcpPackets, BuildVectorTest, ::testing::ValuesIn(InBothForms(VectorCases())),
                         FormCaseName<VectorCase>);

// Hosts re-declare the record; the loss word must hold the fraction in its
// low 8 bits and the cumulative count in its high 24 bits.
TEST(RtcpRecords, LossWordPutsFractionInTheLowBits) {
  rtcp_report_block_t b{};
  b.fraction_lost = 0x12;
  b.cumulative_lost = 0x345678;
  std::uint32_t word = 0;
  // Reads the four bytes at offset 4 in host order, the way a host with its own declaration of the
  // record would see them: 0x345678 << 8 | 0x12 = 0x34567812. The record is zeroed first, so no
  // stray bits can enter.
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(&b) + 4, 4);
  EXPECT_EQ(word, 0x34567812u);
}

TEST_F(RtcpStackTest, SubtypeAboveFiveBitsKeepsOnlyTheLowBits) {
  Bytes buf(16);
  int len = 16;
  ASSERT_EQ(stack_->BuildAPPPacket(1, 0xFF, kName, kData, 4, buf.data(), &len), 0);
  // 0xFF & 0x1F = 0x1F, and the version bits add 0x80. A subtype that wasn't masked would spill
  // into the padding and version bits.
  EXPECT_EQ(buf[0], 0x9F);
  // The APP build left 16 in len. 12 is exactly what a feedback packet without FCI needs.
  len = 12;
  ASSERT_EQ(stack_->BuildRTPFBPacket(1, 2, 0x21, nullptr, 0, buf.data(), &len), 0);
  // 0x21 & 0x1F = 1, plus 0x80.
  EXPECT_EQ(buf[0], 0x81);
}

TEST_F(RtcpStackTest, SrWithoutSenderInfoMatchesRrWithBlocks) {
  const rtcp_report_block_t blocks[2] = {MakeBlock(1), MakeBlock(2)};
  // Different starting contents, so the two buffers can agree only where both calls really wrote.
  Bytes sr(64, 0), rr(64, 0xFF);
  int srLen = 64, rrLen = 64;
  ASSERT_EQ(stack_->BuildSRPacket(7, nullptr, blocks, 2, sr.data(), &srLen), 0);
  ASSERT_EQ(stack_->BuildRRPacket(7, blocks, 2, rr.data(), &rrLen), 0);
  // 8 + 2 * 24 bytes; sender info would have added 20.
  ASSERT_EQ(srLen, 56);
  ASSERT_EQ(rrLen, 56);
  EXPECT_EQ(Bytes(sr.begin(), sr.begin() + 56), Bytes(rr.begin(), rr.begin() + 56));
  // 201 is the RR packet type. Equality alone would also hold if both calls had written an SR.
  EXPECT_EQ(sr[1], 201);
}

// ---- Required pointers -------------------------------------------------

struct NullCase {
  const char* name;
  // Calls with an argument that must be refused before the output or len is touched. Some pass
  // count or length 0 to show that the pointer is required even then.
  BuildFn build;
};

std::vector<NullCase> NullCases() {
  // Static because the lambdas below capture nothing and are called after this function has
  // returned.
  static const rtcp_report_block_t block = VectorBlock();
  static const rtcp_sdes_chunk_t chunk = MakeChunk(1, 1, "x");
  static const std::uint32_t ssrc = 1;
  // The compound cases need a readable entry of 4 bytes; these refusals turn on pointers, lengths
  // and count, not on its content.
  static const unsigned char* const packets[1] = {kName};
  static const unsigned char* const nullEntry[1] = {nullptr};
  // Matches the size of kName, so that a case with a null entry or null packet list has nothing
  // else wrong with it.
  static const int lengths[1] = {4};
  static const int negative[1] = {-4};
  return {
      {"SrBlocks", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildSRPacket(1, &kInfo, nullptr, 0, b, l); }},
      {"SrBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildSRPacket(1, &kInfo, &block, 1, nullptr, l); }},
      {"SrNoInfoBlocks", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildSRPacket(1, nullptr, nullptr, 0, b, l); }},
      {"RrBlocks", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildRRPacket(1, nullptr, 0, b, l); }},
      {"RrBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildRRPacket(1, &block, 1, nullptr, l); }},
      {"SdesChunks", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildSDESPacket(nullptr, 0, b, l); }},
      {"SdesBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildSDESPacket(&chunk, 1, nullptr, l); }},
      {"ByeSsrcs", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildBYEPacket(nullptr, 0, b, l); }},
      {"ByeBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildBYEPacket(&ssrc, 1, nullptr, l); }},
      {"AppName", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildAPPPacket(1, 0, nullptr, kData, 4, b, l); }},
      {"AppData", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildAPPPacket(1, 0, kName, nullptr, 0, b, l); }},
      {"AppBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildAPPPacket(1, 0, kName, kData, 4, nullptr, l); }},
      {"RtpfbBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildRTPFBPacket(1, 2, 1, nullptr, 0, nullptr, l); }},
      {"PsfbBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildPSFBPacket(1, 2, 1, nullptr, 0, nullptr, l); }},
      {"RtpfbNullFciWithLength", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildRTPFBPacket(1, 2, 1, nullptr, 4, b, l); }},
      {"PsfbNullFciWithLength", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildPSFBPacket(1, 2, 1, nullptr, 8, b, l); }},
      {"CompoundBuf", [](ITevRTCPStack& s, unsigned char*, int* l) { return s.BuildCompoundPacket(packets, lengths, 1, nullptr, l); }},
      {"CompoundPackets", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildCompoundPacket(nullptr, lengths, 1, b, l); }},
      {"CompoundLengths", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildCompoundPacket(packets, nullptr, 1, b, l); }},
      {"CompoundNullEntry", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildCompoundPacket(nullEntry, lengths, 1, b, l); }},
      {"CompoundNegativeLength", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildCompoundPacket(packets, negative, 1, b, l); }},
      {"CompoundNegativeCount", [](ITevRTCPStack& s, unsigned char* b, int* l) { return s.BuildCompoundPacket(packets, lengths, -1, b, l); }},
  };
}

class BuildRefusalTest : public FormCaseTest<NullCase> {};

TEST_P(BuildRefusalTest, RefusedWithLenAndBufferUnchanged) {
  Bytes buf(64, kFill);
  int len = 64;
  EXPECT_EQ(Param().build(*stack_, buf.data(), &len), -1);
  // SdesBuf would need 268 bytes and is offered 64. That len stays 64 shows the null buffer is
  // noticed before the capacity is judged; otherwise the requirement would have been stored.
  EXPECT_EQ(len, 64);
  EXPECT_EQ(buf, Bytes(64, kFill));
}

INSTANTIATE_TEST_SUITE_P(RtcpArguments, BuildRefusalTest, ::testing::ValuesIn(InBothForms(NullCases())),
                         FormCaseName<NullCase>);

// ---- Counts: the five-bit field ----------------------------------------

struct CountCase {
  const char* name;
  // The second argument is the count under test, passed through unchanged, negative values
  // included.
  std::function<int(ITevRTCPStack&, int, unsigned char*, int*)> build;
  // For an SR that is 8 bytes of header and SSRC plus 20 of sender info. An SDES or BYE without
  // entries is just the 4-byte header.
  int fixedBytes;  // size with count 0
  // For SDES this is the written size and not the 264-byte reservation: SSRC 4, type and length 2,
  // "cname" 5 and one zero make 12. That zero both fills the word and ends the item list, so the
  // size is the same in both forms.
  int perItem;     // bytes per block, chunk or SSRC as written
};

std::vector<CountCase> CountCases() {
  // Forty entries, so that the refused positive counts of 32, 33 and 40 still describe readable
  // memory.
  static const std::vector<rtcp_report_block_t> blocks(40, MakeBlock(3));
  static const std::vector<rtcp_sdes_chunk_t> chunks(40, MakeChunk(5, 1, "cname"));  // 12 bytes each
  static const std::vector<std::uint32_t> ssrcs(40, 0x01020304u);
  return {
      {"Sr", [](ITevRTCPStack& s, int n, unsigned char* b, int* l) { return s.BuildSRPacket(1, &kInfo, blocks.data(), n, b, l); }, 28, 24},
      {"Rr", [](ITevRTCPStack& s, int n, unsigned char* b, int* l) { return s.BuildRRPacket(1, blocks.data(), n, b, l); }, 8, 24},
      {"Sdes", [](ITevRTCPStack& s, int n, unsigned char* b, int* l) { return s.BuildSDESPacket(chunks.data(), n, b, l); }, 4, 12},
      {"Bye", [](ITevRTCPStack& s, int n, unsigned char* b, int* l) { return s.BuildBYEPacket(ssrcs.data(), n, b, l); }, 4, 4},
  };
}

class BuildCountTest : public FormCaseTest<CountCase> {};

TEST_P(BuildCountTest, CountsUpToThirtyOneAreWrittenInTheHeader) {
  const CountCase& c = Param();
  // The empty packet, the smallest count, and the last two values that fit in five bits.
  for (int n : {0, 1, 30, 31}) {
    // Has to hold the largest reservation and not just the result: 31 SDES chunks ask for 4 + 31 *
    // 264 = 8188 bytes.
    Bytes buf(9000, kFill);
    int len = static_cast<int>(buf.size());
    ASSERT_EQ(c.build(*stack_, n, buf.data(), &len), 0) << n;
    const int size = c.fixedBytes + c.perItem * n;
    EXPECT_EQ(len, size) << n;
    // Version 2 with no padding is 0x80, and the count fills the low five bits: 31 gives 0x9F.
    EXPECT_EQ(buf[0], 0x80 | n) << n;
    // An SR with 31 blocks has 28 + 31 * 24 = 772 bytes, which is 193 words: 193 in the documented
    // form, 192 in the RFC 3550 form.
    EXPECT_EQ((buf[2] << 8) | buf[3], LengthField(GetParam().form, size)) << n;
    EXPECT_EQ(buf[static_cast<std::size_t>(size)], kFill) << n;
  }
}

TEST_P(BuildCountTest, CountsTheFieldCannotHoldAreRefused) {
  const CountCase& c = Param();
  // 32 is the first count that needs a sixth bit. For 33 SDES chunks the buffer would suffice, as
  // they need 8716 bytes, so the refusal is due to the count.
  for (int n : {32, 33, 40, -1, INT_MIN}) {
    Bytes buf(9000, kFill);
    int len = static_cast<int>(buf.size());
    EXPECT_EQ(c.build(*stack_, n, buf.data(), &len), -1) << n;
    // Forty SDES chunks would need 10564 bytes. An unchanged len, with no requirement in it, shows
    // that the count is checked before the room.
    EXPECT_EQ(len, 9000) << n;
    EXPECT_EQ(buf[0], kFill) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(RtcpPackets, BuildCountTest, ::testing::ValuesIn(InBothForms(CountCases())),
                         FormCaseName<CountCase>);

// ---- SDES: the 264-byte reservation ------------------------------------

TEST_F(RtcpStackTest, SdesEveryTextLengthFitsItsReservationWithZeroPadding) {
  // 0 to 255 is the whole range of the one-byte item length.
  for (int textLen = 0; textLen <= 255; ++textLen) {
    const rtcp_sdes_chunk_t chunk = MakeChunk(0x01020304u, 2, std::string(static_cast<std::size_t>(textLen), 'a'));
    // The four bytes behind the 268 offered keep the check after the packet inside the buffer when
    // the longest text fills the reservation.
    Bytes buf(268 + 4, kFill);
    int len = 268;
    ASSERT_EQ(stack_->BuildSDESPacket(&chunk, 1, buf.data(), &len), 0) << textLen;
    // Each chunk has 6 bytes before the text: SSRC, type and length. The sum is rounded up to a
    // word: 2 characters give 8 and a packet of 12, 5 give 12 and 16, 255 give 264 and 268.
    const int size = 4 + ((6 + textLen + 3) / 4) * 4;
    ASSERT_EQ(len, size) << textLen;
    EXPECT_LE(size, 268);
    EXPECT_EQ((buf[2] << 8) | buf[3], size / 4);
    // Byte 9 is the item length, after 4 bytes of header, 4 of SSRC and the type. It counts the
    // text without its padding.
    EXPECT_EQ(buf[9], textLen);
    // Empty when the text ends on a word boundary, since this form adds no terminator there.
    for (int i = 4 + 6 + textLen; i < size; ++i) ASSERT_EQ(buf[static_cast<std::size_t>(i)], 0) << textLen << " " << i;
    EXPECT_EQ(buf[static_cast<std::size_t>(size)], kFill);
  }
}

TEST_F(RtcpStackTest, SdesThirtyOneLongestChunksFillTheReservationExactly) {
  // 6 + 255 = 261 rounds up to 264, so the longest text is the one for which reservation and
  // written size coincide.
  const std::vector<rtcp_sdes_chunk_t> chunks(31, MakeChunk(9, 1, std::string(255, 'z')));
  // No spare bytes: the capacity is exactly the requirement for the highest count.
  Bytes buf(4 + 31 * 264, kFill);
  int len = static_cast<int>(buf.size());
  ASSERT_EQ(stack_->BuildSDESPacket(chunks.data(), 31, buf.data(), &len), 0);
  EXPECT_EQ(len, 4 + 31 * 264);
  EXPECT_EQ((buf[2] << 8) | buf[3], (4 + 31 * 264) / 4);
}

// RFC 3550 6.5: a null item ends every item list, so a text that ends on a
// word is followed by a whole word of zero bytes; the longest chunk still
// fits the 264 bytes reserved for it.
TEST_F(Rfc3550StackTest, SdesEveryTextLengthEndsWithANullItem) {
  for (int textLen = 0; textLen <= 255; ++textLen) {
    const rtcp_sdes_chunk_t chunk = MakeChunk(0x01020304u, 2, std::string(static_cast<std::size_t>(textLen), 'a'));
    Bytes buf(268 + 4, kFill);
    int len = 268;
    ASSERT_EQ(stack_->BuildSDESPacket(&chunk, 1, buf.data(), &len), 0) << textLen;
    // 7 instead of 6 because one null byte is always counted before rounding. With 2 characters 9
    // becomes 12 and the packet 16, where the documented form writes 12; with 255, 262 still
    // rounds to 264.
    const int size = 4 + ((7 + textLen + 3) / 4) * 4;
    ASSERT_EQ(len, size) << textLen;
    EXPECT_LE(size, 268);
    EXPECT_EQ((buf[2] << 8) | buf[3], size / 4 - 1);
    // At least one zero byte must follow the text, also when the text itself ends on a word
    // boundary.
    EXPECT_GE(size - (4 + 6 + textLen), 1) << textLen;
    for (int i = 4 + 6 + textLen; i < size; ++i) ASSERT_EQ(buf[static_cast<std::size_t>(i)], 0) << textLen << " " << i;
    EXPECT_EQ(buf[static_cast<std::size_t>(size)], kFill);
  }
}

// Type 0 is the null item itself: with text it cannot be written so that a
// reader finds the next chunk; without text it is a chunk with no items.
TEST_F(Rfc3550StackTest, SdesTypeZeroCarriesNoText) {
  // The first chunk is valid, so the refusal comes from the second; the untouched buffer shows
  // that the first wasn't written on the way.
  const rtcp_sdes_chunk_t chunks[2] = {MakeChunk(1, 1, "a"), MakeChunk(2, 0, "xyz")};
  Bytes buf(600, kFill);
  int len = 600;
  EXPECT_EQ(stack_->BuildSDESPacket(chunks, 2, buf.data(), &len), -1);
  EXPECT_EQ(len, 600);
  EXPECT_EQ(buf, Bytes(600, kFill));

  const rtcp_sdes_chunk_t empty = MakeChunk(0x01020304u, 0, "");
  // len is still 600 from the refused call, so it can serve as the capacity again.
  ASSERT_EQ(stack_->BuildSDESPacket(&empty, 1, buf.data(), &len), 0);
  // The SSRC is followed by one word of zeros, whose first byte is the null item: 12 bytes in all,
  // length 3 - 1 = 2.
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), (Bytes{0x81, 0xCA, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0}));
}

TEST_F(RtcpStackTest, SdesShortTextsStillNeedTheFullReservation) {
  const rtcp_sdes_chunk_t chunks[2] = {MakeChunk(1, 1, "a"), MakeChunk(2, 1, "b")};
  Bytes buf(600, kFill);
  // One byte below the 532 that two chunks reserve, and yet far more than the 20 bytes their texts
  // take.
  int len = 4 + 2 * 264 - 1;
  EXPECT_EQ(stack_->BuildSDESPacket(chunks, 2, buf.data(), &len), -1);
  EXPECT_EQ(len, 4 + 2 * 264);
  ASSERT_EQ(stack_->BuildSDESPacket(chunks, 2, buf.data(), &len), 0);
  // Each one-character chunk takes 6 + 1 = 7 bytes, rounded up to 8: 4 + 2 * 8 = 20.
  EXPECT_EQ(len, 20);
}

// ---- APP data and FCI: whole words within the 16-bit length ------------

struct PayloadCase {
  const char* name;
  // Arguments after the stack are payload, payload length, output and len. This common shape lets
  // one set of checks cover APP data and feedback FCI.
  std::function<int(ITevRTCPStack&, const unsigned char*, int, unsigned char*, int*)> build;
};

// The three packets share a fixed part of 12 bytes: header, SSRC and name for APP, header and two
// SSRCs for feedback. The tests below rely on that 12.
std::vector<PayloadCase> PayloadCases() {
  return {
      {"App", [](ITevRTCPStack& s, const unsigned char* d, int n, unsigned char* b, int* l) {
         return s.BuildAPPPacket(1, 0, kName, d, n, b, l);
       }},
      {"Rtpfb", [](ITevRTCPStack& s, const unsigned char* d, int n, unsigned char* b, int* l) {
         return s.BuildRTPFBPacket(1, 2, 15, d, n, b, l);
       }},
      {"Psfb", [](ITevRTCPStack& s, const unsigned char* d, int n, unsigned char* b, int* l) {
         return s.BuildPSFBPacket(1, 2, 15, d, n, b, l);
       }},
  };
}

class BuildPayloadTest : public FormCaseTest<PayloadCase> {};

TEST_P(BuildPayloadTest, PartialWordsAndNegativeLengthsAreRefused) {
  const Bytes data(16, 0x5A);
  // -4 and INT_MIN are multiples of four, so a check for whole words alone would let them pass;
  // the sign has to be tested as well.
  for (int n : {1, 2, 3, 5, 15, -4, INT_MIN}) {
    // Has room for 12 bytes and the longest payload tried, so a refusal can't be a matter of
    // capacity.
    Bytes buf(64, kFill);
    int len = 64;
    EXPECT_EQ(Param().build(*stack_, data.data(), n, buf.data(), &len), -1) << n;
    EXPECT_EQ(len, 64) << n;
    EXPECT_EQ(buf, Bytes(64, kFill)) << n;
  }
}

TEST_P(BuildPayloadTest, WholeWordsAreCopiedBehindTheFixedPart) {
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  // 0 is a whole number of words too and leaves just the fixed part, even though the data pointer
  // isn't null.
  for (int n : {0, 4, 8}) {
    Bytes buf(64, kFill);
    int len = 64;
    ASSERT_EQ(Param().build(*stack_, data.data(), n, buf.data(), &len), 0) << n;
    EXPECT_EQ(len, 12 + n);
    EXPECT_EQ((buf[2] << 8) | buf[3], LengthField(GetParam().form, 12 + n));
    EXPECT_EQ(Bytes(buf.begin() + 12, buf.begin() + 12 + n), Bytes(data.begin(), data.begin() + n));
    // The payload has 8 bytes; with n = 4 this also catches a builder that copies all of them.
    EXPECT_EQ(buf[static_cast<std::size_t>(12 + n)], kFill);
  }
}

// 65535 words (65536 in the RFC 3550 form) is the largest packet the length
// field can count.
TEST_P(BuildPayloadTest, PayloadUpToTheLargestCountablePacket) {
  const int maxBytes = MaxPacketBytes(GetParam().form);
  // 262140 - 12 = 262128 bytes in the documented form, one word more in the RFC 3550 form.
  const int largest = maxBytes - 12;
  // One word more than the largest payload, so the oversized call further down still points at
  // readable data.
  const Bytes data(static_cast<std::size_t>(largest) + 4, 0x33);
  Bytes buf(static_cast<std::size_t>(maxBytes) + 4, kFill);
  int len = static_cast<int>(buf.size());
  ASSERT_EQ(Param().build(*stack_, data.data(), largest, buf.data(), &len), 0);
  EXPECT_EQ(len, maxBytes);
  // Both forms reach 0xFFFF at their own limit: 65535 words counted as they are, or 65536 minus
  // one.
  EXPECT_EQ(buf[2], 0xFF);
  EXPECT_EQ(buf[3], 0xFF);

  Bytes untouched(buf.size(), kFill);
  len = static_cast<int>(untouched.size());
  // The capacity equals the size this packet would have, so only the length field stands in the
  // way. A length cut to 16 bits would give a packet that describes itself as far too short.
  EXPECT_EQ(Param().build(*stack_, data.data(), largest + 4, untouched.data(), &len), -1);
  // No requirement is reported, as no capacity would make the call succeed.
  EXPECT_EQ(len, static_cast<int>(untouched.size()));
  EXPECT_EQ(untouched[0], kFill);
}

INSTANTIATE_TEST_SUITE_P(RtcpPackets, BuildPayloadTest, ::testing::ValuesIn(InBothForms(PayloadCases())),
                         FormCaseName<PayloadCase>);

// ---- Compound packets --------------------------------------------------

TEST_F(RtcpStackTest, CompoundPutsPacketsBackToBack) {
  const unsigned char* packets[2] = {kSrOneBlock, kSdesHello};
  // 52 + 16 = 68 bytes. The capacity of 80 leaves room behind them for the check on byte 68.
  const int lengths[2] = {52, 16};
  Bytes buf(80, kFill);
  int len = 80;
  ASSERT_EQ(stack_->BuildCompoundPacket(packets, lengths, 2, buf.data(), &len), 0);
  ASSERT_EQ(len, 68);
  Bytes expected(68);
  std::copy(std::begin(kSrOneBlock), std::end(kSrOneBlock), expected.begin());
  std::copy(std::begin(kSdesHello), std::end(kSdesHello), expected.begin() + 52);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 68), expected);
  EXPECT_EQ(buf[68], kFill);

  // Here the requirement is the plain sum of the lengths: nothing is reserved beyond what is
  // copied, unlike SDES.
  len = 67;
  Bytes short_buf(80, kFill);
  EXPECT_EQ(stack_->BuildCompoundPacket(packets, lengths, 2, short_buf.data(), &len), -1);
  EXPECT_EQ(len, 68);
  // Even the first packet, which would have fitted into 67 bytes, must not be copied.
  EXPECT_EQ(short_buf, Bytes(80, kFill));
}

TEST_F(RtcpStackTest, CompoundOfNothingIsEmpty) {
  Bytes buf(8, kFill);
  int len = 8;
  // Null arrays are accepted because a count of 0 means there is nothing to read. With a count of
  // 1 the same pointers are refused in NullCases. Success sets len to 0, the bytes written.
  ASSERT_EQ(stack_->BuildCompoundPacket(nullptr, nullptr, 0, buf.data(), &len), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(buf, Bytes(8, kFill));
}

// A total an int cannot report is refused before anything is read or written.
TEST_F(RtcpStackTest, CompoundTotalBeyondIntIsRefused) {
  const unsigned char* packets[2] = {kSrOneBlock, kSdesHello};
  // INT_MAX + 16 overflows an int. The first pointer really has just 52 bytes behind it, so the
  // lengths must be added up before a copy starts.
  const int lengths[2] = {INT_MAX, 16};
  Bytes buf(80, kFill);
  int len = 80;
  EXPECT_EQ(stack_->BuildCompoundPacket(packets, lengths, 2, buf.data(), &len), -1);
  // A total that doesn't fit in an int can't be reported as a requirement, so len keeps the
  // caller's capacity.
  EXPECT_EQ(len, 80);
  EXPECT_EQ(buf, Bytes(80, kFill));
}

}  // namespace
}  // namespace tevrtp_test
