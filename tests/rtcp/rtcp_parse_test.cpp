// Parsing: compound walking, header validation, every accessor check and the
// bounds that keep reads within len.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "captured_lines.h"
#include "rtcp_parse_cases.h"
#include "rtcp_stack_fixture.h"
#include "tev_rtcp_stack.h"

namespace tevrtp_test {
namespace {

// Hand-made packets (length fields count words including the header).
const Bytes kRr = {0x80, 0xC9, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44};
// One word is the least length in this form, as the header counts itself. The header passes
// validation, yet there is no SSRC at bytes 4 to 7 to read.
const Bytes kRrHeaderOnly = {0x80, 0xC9, 0x00, 0x01};
// Four words make 16 bytes: header, SSRC, a two-byte item header, five text bytes and one null
// that fills the last word. The low five bits of 0x81 give one chunk.
const Bytes kSdesHello = {0x81, 0xCA, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04,
                          0x01, 0x05, 'h',  'e',  'l',  'l',  'o',  0x00};
// 0x82 is version 2 with a source count of 2, and three words are the header and exactly those two
// SSRCs.
const Bytes kBye = {0x82, 0xCB, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
// The low five bits of the first byte carry subtype 3. The name sits at offset 8 and the four data
// bytes at offset 12.
const Bytes kApp = {0x83, 0xCC, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 'T', 'E', 'S', 'T', 0xDE, 0xAD, 0xBE, 0xEF};
// The count bits hold feedback format 1. The sender SSRC is at offset 4, the media SSRC at 8 and
// four bytes of control information at 12.
const Bytes kNack = {0x81, 0xCD, 0x00, 0x04, 0x11, 0x11, 0x11, 0x11, 0xAA, 0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x00, 0x05};
// Ends right after the media SSRC, so its control information is empty while the packet is still
// complete.
const Bytes kPli = {0x81, 0xCE, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11, 0xAA, 0xAA, 0xAA, 0xAA};

// Builds a sender report through the stack under test and trims the buffer to the length handed
// back: 28 bytes plus 24 for each block, so one block gives 52.
Bytes SrWithBlocks(ITevRTCPStack& s, int count) {
  // Five different values, so that two swapped fields would show when the information is read
  // back.
  const rtcp_sender_info_t info = {1, 2, 3, 4, 5};
  std::vector<rtcp_report_block_t> blocks;
  for (int i = 0; i < count; ++i) blocks.push_back(MakeBlock(static_cast<std::uint32_t>(i)));
  blocks.push_back(MakeBlock(99));  // non-null even for count 0
  // Room for 31 blocks, the most a five-bit count can state: 28 + 744 = 772 bytes.
  Bytes buf(28 + 24 * 31);
  int len = static_cast<int>(buf.size());
  // len goes in as the capacity and comes back as the packet size. EXPECT is used because a fatal
  // assertion cannot stand in a function that returns a value.
  EXPECT_EQ(s.BuildSRPacket(0x5EED0001u, &info, blocks.data(), count, buf.data(), &len), 0);
  buf.resize(static_cast<std::size_t>(len));
  return buf;
}

// Compares field by field, so any padding bytes inside the struct have no say in the result.
bool SameBlock(const rtcp_report_block_t& a, const rtcp_report_block_t& b) {
  return a.ssrc == b.ssrc && a.fraction_lost == b.fraction_lost && a.cumulative_lost == b.cumulative_lost &&
         a.highest_seq == b.highest_seq && a.jitter == b.jitter && a.lsr == b.lsr && a.dlsr == b.dlsr;
}

// ---- SplitCompoundPacket ----------------------------------------------

TEST_F(RtcpStackTest, SplitHandsEachPacketToTheSink) {
  const Bytes compound = Cat({kRr, kSdesHello, kBye});
  RecordingSink sink;
  ASSERT_EQ(stack_->SplitCompoundPacket(&sink, compound.data(), static_cast<int>(compound.size())), 0);
  ASSERT_EQ(sink.calls.size(), 3u);
  // The address is compared as well as the length: the sink must see the caller's own buffer at
  // offsets 0, 8 and 24, not a copy.
  EXPECT_EQ(sink.calls[0], std::make_pair(compound.data(), 8));
  EXPECT_EQ(sink.calls[1], std::make_pair(compound.data() + 8, 16));
  EXPECT_EQ(sink.calls[2], std::make_pair(compound.data() + 24, 12));
}

// A sink that throws (a host breaking its rule) must not unwind through the
// library: the walk ends there with -1 and one error line.
TEST_F(RtcpStackTest, SplitStopsAnExceptionFromTheSink) {
  // Throws on the second of three packets, so the test can tell a walk that stops at the throw
  // from one that goes on to the third.
  struct ThrowingSink : ITevRTCPPacketSink {
    int calls = 0;
    int OnRTCPPacket(const unsigned char*, int) override {
      // The counter rises before the throw, so a final value of 2 means that the third packet was
      // not handed over.
      if (++calls == 2) throw std::bad_alloc();
      return 0;
    }
  } sink;
  const Bytes compound = Cat({kRr, kSdesHello, kBye});
  // The trace is compared as a whole list below, so lines left from earlier work would make that
  // comparison fail.
  ClearTraceLines();
  EXPECT_EQ(stack_->SplitCompoundPacket(&sink, compound.data(), static_cast<int>(compound.size())), -1);
  EXPECT_EQ(sink.calls, 2);
  EXPECT_EQ(TakeTraceTexts(),
            std::vector<std::string>{"TEV Error: [TevRtp]: CTevRTCPStack::SplitCompoundPacket failed: out of memory"});
}

// Checks the return code, the number of packets delivered and that they lie back to back from the
// start of the buffer. Any instantiation of the fixture runs this same body, with the stack of its
// case's form.
TEST_P(SplitMalformedTest, DeliversOnlyWholePacketsBeforeTheFault) {
  const SplitCase& c = GetParam();
  const Bytes exact = c.bytes;  // exactly sized: any read past the end shows under ASan
  RecordingSink sink;
  EXPECT_EQ(stack_->SplitCompoundPacket(&sink, exact.data(), static_cast<int>(exact.size())), c.expected);
  ASSERT_EQ(sink.calls.size(), c.delivered);
  std::size_t offset = 0;
  // offset adds up the delivered lengths. For SecondLengthZero the single call starts at 0 and
  // moves offset to 8, within the 16 bytes given.
  for (const auto& call : sink.calls) {
    EXPECT_EQ(call.first, exact.data() + offset);
    offset += static_cast<std::size_t>(call.second);
    EXPECT_LE(offset, exact.size());
  }
  // Only a fully accepted compound has to be covered to its last byte. The cases listed below all
  // expect an error, so this branch serves instantiations that expect 0.
  if (c.expected == 0) {
    EXPECT_EQ(offset, exact.size()) << "the packets handed over fill the buffer";
  }
}

// A length of zero words cannot even cover the header, and a walk that added it to its position
// would never move on.
const Bytes kRrLengthZero = {0x80, 0xC9, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44};
// Ten words claim 40 bytes where 16 are present.
const Bytes kSdesClaimsTenWords = {0x81, 0xCA, 0x00, 0x0A, 0x01, 0x02, 0x03, 0x04,
                                   0x01, 0x05, 'h',  'e',  'l',  'l',  'o',  0x00};

// Code -2 marks a zero length field, -3 a packet or a leftover that does not fit in the remaining
// bytes. In this form packets go to the sink as the walk meets them, so a good first packet counts
// as delivered although the second fails: SecondLengthZero hands over 8 bytes, finds zero at
// offset 8 and ends with -2 and one call.
INSTANTIATE_TEST_SUITE_P(
    RtcpCases, SplitMalformedTest,
    ::testing::Values(SplitCase{"FirstLengthZero", kRrLengthZero, -2, 0},
                      SplitCase{"SecondLengthZero", Cat({kRr, kRrLengthZero}), -2, 1},
                      SplitCase{"FirstRunsPastEnd", kSdesClaimsTenWords, -3, 0},
                      SplitCase{"SecondRunsPastEnd", Cat({kRr, kSdesClaimsTenWords}), -3, 1},
                      SplitCase{"OneTrailingByte", Cat({kRr, {0x80}}), -3, 1},
                      SplitCase{"ThreeTrailingBytes", Cat({kRr, {0x80, 0xC9, 0x00}}), -3, 1},
                      SplitCase{"HeaderShorterThanFourBytes", {0x80, 0xC9}, -3, 0}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

// Each call spoils one argument and keeps the others usable, so a refusal can be traced to that
// argument. An empty buffer is an error here, not a compound with no packets.
TEST_F(RtcpStackTest, SplitRefusesBadArguments) {
  RecordingSink sink;
  EXPECT_EQ(stack_->SplitCompoundPacket(nullptr, kRr.data(), 8), -1);
  EXPECT_EQ(stack_->SplitCompoundPacket(&sink, nullptr, 8), -1);
  EXPECT_EQ(stack_->SplitCompoundPacket(&sink, kRr.data(), 0), -1);
  EXPECT_EQ(stack_->SplitCompoundPacket(&sink, kRr.data(), -8), -1);
  EXPECT_TRUE(sink.calls.empty());
}

// ---- IsValidPacket -----------------------------------------------------

TEST_P(IsValidTest, JudgesTheHeader) {
  // The copy is sized to the case, so reading a fourth header byte from a three-byte input goes
  // past the allocation, where ASan can see it.
  const Bytes exact = GetParam().bytes;
  EXPECT_EQ(stack_->IsValidPacket(exact.data(), static_cast<int>(exact.size())), GetParam().expected);
}

// The top two bits must be 2, so 0x00, 0x40 and 0xC0 fail where 0x80 passes, and types are
// accepted from 200 to 206 with 199 and 207 just outside. The length may fall short of len, as 8
// of 16 bytes does, but not exceed it: three words are 12 bytes against 8. LengthFieldMax claims
// 65535 * 4 = 262140 bytes, a product too large for 16 bits.
INSTANTIATE_TEST_SUITE_P(
    RtcpCases, IsValidTest,
    ::testing::Values(ValidCase{"ReceiverReport", kRr, true},
                      ValidCase{"PaddingBitIgnored", {0xA0, 0xC9, 0x00, 0x02, 0, 0, 0, 0}, true},
                      ValidCase{"HeaderOnly", kRrHeaderOnly, true},
                      ValidCase{"LengthShorterThanLen", Cat({kRr, kRr}), true},
                      ValidCase{"Version1", {0x40, 0xC9, 0x00, 0x02, 0, 0, 0, 0}, false},
                      ValidCase{"Version3", {0xC0, 0xC9, 0x00, 0x02, 0, 0, 0, 0}, false},
                      ValidCase{"Version0", {0x00, 0xC9, 0x00, 0x02, 0, 0, 0, 0}, false},
                      ValidCase{"Type199", {0x80, 199, 0x00, 0x02, 0, 0, 0, 0}, false},
                      ValidCase{"Type207", {0x80, 207, 0x00, 0x02, 0, 0, 0, 0}, false},
                      ValidCase{"Type200", {0x80, 200, 0x00, 0x01}, true},
                      ValidCase{"Type206", {0x80, 206, 0x00, 0x01}, true},
                      ValidCase{"LengthOneWordPastLen", {0x80, 0xC9, 0x00, 0x03, 0, 0, 0, 0}, false},
                      ValidCase{"LengthFieldMax", {0x80, 0xC9, 0xFF, 0xFF, 0, 0, 0, 0}, false},
                      ValidCase{"ThreeBytes", {0x80, 0xC9, 0x00}, false},
                      ValidCase{"TwoBytes", {0x80, 0xC9}, false},
                      ValidCase{"OneByte", {0x80}, false}),
    [](const ::testing::TestParamInfo<ValidCase>& i) { return std::string(i.param.name); });

// The length must be refused before any byte is read: a negative value turned into an unsigned
// size would look like a huge buffer.
TEST_F(RtcpStackTest, IsValidRefusesNullAndNonPositiveLengths) {
  EXPECT_FALSE(stack_->IsValidPacket(nullptr, 8));
  EXPECT_FALSE(stack_->IsValidPacket(kRr.data(), 0));
  EXPECT_FALSE(stack_->IsValidPacket(kRr.data(), -1));
  // The smallest int is written as a subtraction because 2147483648 does not fit in an int, and
  // the minus sign would be applied only after the literal had its type.
  EXPECT_FALSE(stack_->IsValidPacket(kRr.data(), -2147483647 - 1));
}

// ---- One case per accessor check ---------------------------------------

// Every out-parameter an accessor could write, prefilled so that a refused
// call can be shown to have left all of them alone.
struct Outs {
  // Filling the raw memory also sets any padding, so two fresh objects match byte for byte, which
  // the memcmp in AccessorTest depends on. This works only while the members stay plain data; a
  // string or vector here would be overwritten.
  Outs() {
    std::memset(this, 0xCD, sizeof(*this));
    // The capacity offered to the list accessors. Left at the fill pattern it would be a negative
    // int, and calls would be refused for their capacity and not for the fault under test.
    count = 2;
  }
  // The arrays for blocks, chunks and SSRCs must have at least as many elements as count says,
  // since accessors may write up to that number.
  rtcp_report_block_t blocks[2];
  rtcp_sender_info_t info;
  rtcp_sdes_chunk_t chunks[2];
  std::uint32_t ssrcs[2];
  const unsigned char* ptr;
  int n;
  int count;
  // Four bytes with no terminator; an APP name is not a C string.
  unsigned char name[4];
  std::uint32_t a;
  std::uint32_t b;
};

using Call = std::function<long long(ITevRTCPStack&, const unsigned char*, int, Outs&)>;

struct AccessorCase {
  const char* name;
  Bytes bytes;
  // Adapts accessors of different signatures to one shape, so a single test body can run them all.
  // An adapter takes what outputs it needs from Outs.
  Call call;
  // Wide enough to keep a full 32-bit SSRC apart from -1: 0xFFFFFFFF stays 4294967295. The value
  // -1 also tells the test to check that no output changed.
  long long expected;
};
void PrintTo(const AccessorCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const Call kType = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetPacketType(b, l); };
// Accessors that return their value directly have no separate error code: the refusals listed in
// the table come back as 0, so 0 alone does not tell a refusal from a real zero.
const Call kSenderSsrc = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetSenderSSRC(b, l); };
const Call kReportCount = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetReportCount(b, l); };
const Call kSdesCount = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetSDESCount(b, l); };
const Call kByeCount = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetBYECount(b, l); };
const Call kAppSubtype = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetAPPSubtype(b, l); };
const Call kRtpfbFmt = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetRTPFBFormat(b, l); };
const Call kPsfbFmt = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetPSFBFormat(b, l); };
// count is read as the capacity and written as the number of records stored, so passing the shared
// Outs member covers both directions.
const Call kBlocks = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetReportBlocks(b, l, o.blocks, &o.count); };
// Spoils only the array pointer. The capacity stays valid, and count must come back unchanged.
const Call kBlocksNull = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetReportBlocks(b, l, nullptr, &o.count); };
const Call kBlocksNullCount = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetReportBlocks(b, l, o.blocks, nullptr); };
// The adapter itself changes count, so it puts back 2 after the call; otherwise the comparison
// with an untouched Outs would report a change the accessor did not make.
const Call kBlocksNegative = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { o.count = -1; int r = s.GetReportBlocks(b, l, o.blocks, &o.count); o.count = 2; return r; };
const Call kInfo = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetSenderInfo(b, l, &o.info); };
const Call kInfoNull = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetSenderInfo(b, l, nullptr); };
// The accessor hands back a pointer and a length, so both members must still hold their fill
// pattern after a refusal.
const Call kExt = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetReportExtension(b, l, &o.ptr, &o.n); };
const Call kExtNull = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetReportExtension(b, l, nullptr, &o.n); };
const Call kChunks = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetSDESChunks(b, l, o.chunks, &o.count); };
const Call kChunksNull = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetSDESChunks(b, l, nullptr, &o.count); };
const Call kByeSsrcs = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetBYESSRCs(b, l, o.ssrcs, &o.count); };
const Call kByeSsrcsNull = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetBYESSRCs(b, l, nullptr, &o.count); };
const Call kAppName = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetAPPName(b, l, o.name); };
const Call kAppNameNull = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs&) { return s.GetAPPName(b, l, nullptr); };
const Call kAppData = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetAPPData(b, l, &o.ptr, &o.n); };
const Call kFbSsrcs = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetFBSSRCs(b, l, &o.a, &o.b); };
// Gives a valid first output and a null second one: the null has to be noticed before the sender
// SSRC is stored, or the change in a would show.
const Call kFbSsrcsNull = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetFBSSRCs(b, l, &o.a, nullptr); };
const Call kFci = [](ITevRTCPStack& s, const unsigned char* b, int l, Outs& o) { return s.GetFBControlInfo(b, l, &o.ptr, &o.n); };
// clang-format on

const Bytes kBadVersion = {0x40, 0xC9, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44};
// A type 200 packet of one word: it passes the header check but has neither an SSRC nor sender
// information behind it.
const Bytes kSrHeaderOnly = {0x80, 0xC8, 0x00, 0x01};
// An SR whose length covers 24 bytes: one word short of its sender information.
const Bytes kSrShort = {0x80, 0xC8, 0x00, 0x06, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Valid header, nothing else. Measuring the data as the length minus 12 would give -8 here.
const Bytes kAppHeaderOnly = {0x80, 0xCC, 0x00, 0x01};
// Stops after the SSRC, so the name at bytes 8 to 11 and the data from 12 on are both missing.
const Bytes kAppTwoWords = {0x80, 0xCC, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04};
// Carries the sender SSRC but not the media SSRC. GetFBSSRCs must refuse the pair as a whole and
// not store the half that is present.
const Bytes kFbTwoWords = {0x81, 0xCD, 0x00, 0x02, 0x11, 0x11, 0x11, 0x11};
const Bytes kPsfbHeaderOnly = {0x81, 0xCE, 0x00, 0x01};
// SDES chunk announcing 20 text bytes with 6 left.
const Bytes kSdesTextPastEnd = {0x81, 0xCA, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04,
                                0x01, 0x14, 'h',  'e',  'l',  'l',  'o',  0x00};
// A good chunk, then (len runs 2 bytes past the packet) a chunk cut inside its SSRC.
const Bytes kSdesSecondChunkCut = {0x82, 0xCA, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04, 0x01, 0x01, 'x', 0x00, 0x05, 0x06};
// One chunk is announced and its SSRC is there, but the packet ends at byte 8, where the type and
// length of the first item would be.
const Bytes kSdesSsrcOnly = {0x81, 0xCA, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04};

// Pairs each packet with an accessor and its result. Put "Invalid" in a name only when the header
// itself is to be refused: the test looks for that word and otherwise requires the packet to pass
// IsValidPacket first.
std::vector<AccessorCase> AccessorCases() {
  // Direct getters answer 0 on refusal and the accessors with outputs answer -1. Both a wrong
  // packet type and a body too short are tried: InfoOfRr asks a receiver report for sender
  // information, while InfoBeyondLen has the right type but 24 bytes where 28 are needed.
  return {
      {"TypeOfInvalid", kBadVersion, kType, 0},
      {"TypeOfRr", kRr, kType, 201},
      {"SenderSsrcOfInvalid", kBadVersion, kSenderSsrc, 0},
      {"SenderSsrcOfSdes", kSdesHello, kSenderSsrc, 0},
      {"SenderSsrcOfBye", kBye, kSenderSsrc, 0},
      {"SenderSsrcBeyondLen", kRrHeaderOnly, kSenderSsrc, 0},
      {"SenderSsrcOfRr", kRr, kSenderSsrc, 0x11223344},
      {"SenderSsrcOfApp", kApp, kSenderSsrc, 0x01020304},
      {"SenderSsrcOfRtpfb", kNack, kSenderSsrc, 0x11111111},
      {"SenderSsrcOfPsfb", kPli, kSenderSsrc, 0x11111111},
      {"ReportCountOfApp", kApp, kReportCount, 0},
      {"ReportCountOfInvalid", kBadVersion, kReportCount, 0},
      {"SdesCountOfRr", kRr, kSdesCount, 0},
      {"SdesCount", kSdesHello, kSdesCount, 1},
      {"ByeCountOfSdes", kSdesHello, kByeCount, 0},
      {"ByeCount", kBye, kByeCount, 2},
      {"AppSubtypeOfRr", kRr, kAppSubtype, 0},
      {"AppSubtype", kApp, kAppSubtype, 3},
      {"RtpfbFormatOfPsfb", kPli, kRtpfbFmt, 0},
      {"RtpfbFormat", kNack, kRtpfbFmt, 1},
      {"PsfbFormatOfRtpfb", kNack, kPsfbFmt, 0},
      {"PsfbFormat", kPli, kPsfbFmt, 1},
      {"BlocksOfInvalid", kBadVersion, kBlocks, -1},
      {"BlocksOfSdes", kSdesHello, kBlocks, -1},
      {"BlocksNullArray", kRr, kBlocksNull, -1},
      {"BlocksNullCount", kRr, kBlocksNullCount, -1},
      {"BlocksNegativeCapacity", kRr, kBlocksNegative, -1},
      {"InfoOfRr", kRr, kInfo, -1},
      {"InfoNull", kSrShort, kInfoNull, -1},
      {"InfoBeyondLen", kSrShort, kInfo, -1},
      {"InfoOfHeaderOnlySr", kSrHeaderOnly, kInfo, -1},
      {"ExtensionOfBye", kBye, kExt, -1},
      {"ExtensionNoBytesAfterBlocks", kRr, kExt, -1},
      {"ExtensionNullOut", Cat({kRr, kRr}), kExtNull, -1},
      {"ExtensionHeaderOnlyRr", kRrHeaderOnly, kExt, -1},
      {"ChunksOfBye", kBye, kChunks, -1},
      {"ChunksNullArray", kSdesHello, kChunksNull, -1},
      {"ChunkTextPastLen", kSdesTextPastEnd, kChunks, -1},
      {"ChunkCutInSsrc", kSdesSecondChunkCut, kChunks, -1},
      {"ChunkWithoutItemHeader", kSdesSsrcOnly, kChunks, -1},
      {"ByeSsrcsOfRr", kRr, kByeSsrcs, -1},
      {"ByeSsrcsNullArray", kBye, kByeSsrcsNull, -1},
      {"AppNameOfRr", kRr, kAppName, -1},
      {"AppNameNull", kApp, kAppNameNull, -1},
      {"AppNameBeyondLen", kAppTwoWords, kAppName, -1},
      {"AppDataOfRtpfb", kNack, kAppData, -1},
      {"AppDataHeaderOnly", kAppHeaderOnly, kAppData, -1},
      {"AppDataBelowTwelve", kAppTwoWords, kAppData, -1},
      {"FbSsrcsOfApp", kApp, kFbSsrcs, -1},
      {"FbSsrcsNullOut", kNack, kFbSsrcsNull, -1},
      {"FbSsrcsBeyondLen", kFbTwoWords, kFbSsrcs, -1},
      {"FbSsrcsHeaderOnly", kPsfbHeaderOnly, kFbSsrcs, -1},
      {"FciOfApp", kApp, kFci, -1},
      {"FciBelowTwelve", kFbTwoWords, kFci, -1},
      {"FciHeaderOnly", kPsfbHeaderOnly, kFci, -1},
  };
}

// Adds a parameter to the fixture that already owns the stack, because TEST_P needs GetParam and
// RtcpStackTest serves plain TEST_F cases too.
class AccessorTest : public RtcpStackTest, public ::testing::WithParamInterface<AccessorCase> {};

TEST_P(AccessorTest, ChecksBeforeReadingAndLeavesOutputsOnRefusal) {
  const AccessorCase& c = GetParam();
  const Bytes exact = c.bytes;
  // Without this precondition a mistyped packet would be turned away by the header check, and the
  // case would pass without touching the check it is named for.
  if (std::string(c.name).find("Invalid") == std::string::npos) {
    ASSERT_TRUE(stack_->IsValidPacket(exact.data(), static_cast<int>(exact.size()))) << "the case must reach the check it names";
  }
  Outs outs;
  // Built by the same constructor as outs and never given to a call, so it holds the exact bytes
  // that a refusal must leave behind.
  const Outs pristine;
  EXPECT_EQ(c.call(*stack_, exact.data(), static_cast<int>(exact.size()), outs), c.expected);
  // A case with another expected value either uses a direct getter, which has no outputs to
  // compare, or would be free to write them.
  if (c.expected == -1) {
    EXPECT_EQ(std::memcmp(&outs, &pristine, sizeof(Outs)), 0) << "an output was written";
  }
}

INSTANTIATE_TEST_SUITE_P(RtcpCases, AccessorTest, ::testing::ValuesIn(AccessorCases()),
                         [](const ::testing::TestParamInfo<AccessorCase>& i) { return std::string(i.param.name); });

// ---- Reading back what was built ---------------------------------------

TEST_F(RtcpStackTest, ReportBlocksAreBoundedByCapacityAndLen) {
  const Bytes sr = SrWithBlocks(*stack_, 1);
  // 28 bytes of header, SSRC and sender information, plus one block of 24.
  ASSERT_EQ(sr.size(), 52u);
  rtcp_report_block_t blocks[4] = {};
  int count = 4;
  ASSERT_EQ(stack_->GetReportBlocks(sr.data(), 52, blocks, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(SameBlock(blocks[0], MakeBlock(0)));
  // Zero is a legal capacity that yields success and no records, whereas a negative one is refused
  // with -1.
  count = 0;
  ASSERT_EQ(stack_->GetReportBlocks(sr.data(), 52, blocks, &count), 0);
  EXPECT_EQ(count, 0);

  // A second block cut short by len is not read, whatever the count says.
  const Bytes sr2 = SrWithBlocks(*stack_, 2);
  // 75 bytes, one short of the full 76. Past offset 28 there are 47 bytes, which hold one block of
  // 24 and 23 bytes of the next.
  const Bytes cut = Prefix(sr2, 52 + 23);
  // The original length field says 19 words, or 76 bytes, so the cut packet would fail the header
  // check before its blocks were counted. Lowering it to 13 words, 52 bytes, lets the call get
  // that far, while the header still announces two blocks.
  Bytes patched = cut;
  patched[2] = 0;
  patched[3] = 13;  // a length that fits the cut buffer
  count = 4;
  ASSERT_EQ(stack_->GetReportBlocks(patched.data(), static_cast<int>(patched.size()), blocks, &count), 0);
  EXPECT_EQ(count, 1);
}

// Takes the count field to its limit of 31, which fills all five bits; a mask or shift that was
// off by one bit would change the count or spill into the version.
TEST_F(RtcpStackTest, ThirtyOneBlocksRoundTrip) {
  const Bytes sr = SrWithBlocks(*stack_, 31);
  ASSERT_EQ(sr.size(), 28u + 24u * 31u);
  EXPECT_EQ(stack_->GetReportCount(sr.data(), static_cast<int>(sr.size())), 31);
  std::vector<rtcp_report_block_t> blocks(31);
  int count = 31;
  ASSERT_EQ(stack_->GetReportBlocks(sr.data(), static_cast<int>(sr.size()), blocks.data(), &count), 0);
  ASSERT_EQ(count, 31);
  // SrWithBlocks seeds block i with i, so the expected records can be made again here without
  // keeping the originals.
  for (int i = 0; i < 31; ++i) EXPECT_TRUE(SameBlock(blocks[static_cast<std::size_t>(i)], MakeBlock(static_cast<std::uint32_t>(i)))) << i;
  rtcp_sender_info_t info{};
  ASSERT_EQ(stack_->GetSenderInfo(sr.data(), static_cast<int>(sr.size()), &info), 0);
  EXPECT_EQ(info.ntp_msw, 1u);
  EXPECT_EQ(info.ntp_lsw, 2u);
  EXPECT_EQ(info.rtp_timestamp, 3u);
  EXPECT_EQ(info.packet_count, 4u);
  EXPECT_EQ(info.octet_count, 5u);
  EXPECT_EQ(stack_->GetSenderSSRC(sr.data(), static_cast<int>(sr.size())), 0x5EED0001u);
}

TEST_F(RtcpStackTest, ReportExtensionIsWhatFollowsTheCountedBlocks) {
  Bytes rr(32);
  const rtcp_report_block_t block = MakeBlock(4);
  int len = 32;
  ASSERT_EQ(stack_->BuildRRPacket(1, &block, 1, rr.data(), &len), 0);
  const unsigned char* ext = nullptr;
  int extLen = -1;
  // One block fills the 32 bytes exactly, 8 + 24. Having no extension is reported as -1, not as
  // success with length 0.
  EXPECT_EQ(stack_->GetReportExtension(rr.data(), 32, &ext, &extLen), -1);

  Bytes withExt = Cat({rr, {1, 2, 3, 4, 5, 6, 7, 8}});
  // Ten words cover the 40 bytes, so the eight added ones belong to the packet and are not just
  // bytes behind it.
  withExt[3] = 10;
  ASSERT_EQ(stack_->GetReportExtension(withExt.data(), 40, &ext, &extLen), 0);
  // The result points into the packet, so it is usable only as long as that buffer exists.
  EXPECT_EQ(ext, withExt.data() + 32);
  EXPECT_EQ(extLen, 8);
}

TEST_F(RtcpStackTest, SdesChunksOfTwoTextsReadBack) {
  const rtcp_sdes_chunk_t in[2] = {MakeChunk(0x01020304u, 1, "hello"), MakeChunk(0x0A0B0C0Du, 2, "bob")};
  // Worst case for two chunks: 4 bytes of SSRC, 2 of item header and 255 of text make 261, rounded
  // up to 264 for whole words.
  Bytes buf(4 + 2 * 264);
  int len = static_cast<int>(buf.size());
  ASSERT_EQ(stack_->BuildSDESPacket(in, 2, buf.data(), &len), 0);
  // "hello" needs 4 + 2 + 5 = 11 bytes and "bob" 9. Both are padded to 12, and the header brings
  // the total to 28.
  ASSERT_EQ(len, 28);
  EXPECT_EQ(buf[16], 0x0A);  // the second chunk starts at offset 16
  rtcp_sdes_chunk_t out[3] = {};
  // One more than the packet holds, so count must come back lowered to 2 and not merely left as it
  // was.
  int count = 3;
  ASSERT_EQ(stack_->GetSDESChunks(buf.data(), len, out, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(out[0].ssrc, 0x01020304u);
  EXPECT_EQ(out[0].type, 1);
  EXPECT_EQ(ChunkText(out[0]), "hello");
  EXPECT_EQ(out[1].ssrc, 0x0A0B0C0Du);
  EXPECT_EQ(out[1].type, 2);
  EXPECT_EQ(ChunkText(out[1]), "bob");
}

// Runs its tests once for each form, which suits properties that must hold whichever way lengths
// and chunk ends are encoded.
class BothFormsTest : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override { ASSERT_NE(stack_, nullptr); }
  StackPtr stack_ = MakeStack(GetParam());
};

TEST_P(BothFormsTest, SdesEveryTextLengthRoundTrips) {
  // Covers all values of the one-byte text length and so every padding remainder. With the SSRC
  // and item header taking 6 bytes, texts of 2, 6, 10 and so on end exactly on a word.
  for (int textLen = 0; textLen <= 255; ++textLen) {
    std::string text;
    // A repeating alphabet, so that text read from a shifted position would not compare equal.
    for (int i = 0; i < textLen; ++i) text.push_back(static_cast<char>('A' + i % 26));
    // The second SSRC's first bytes would pass for an item (type 0x11,
    // length 2) if items were looked for behind a text ending on a word.
    const rtcp_sdes_chunk_t in[2] = {MakeChunk(7, 1, text), MakeChunk(0x11020304u, 6, "tail")};
    Bytes buf(4 + 2 * 264);
    int len = static_cast<int>(buf.size());
    ASSERT_EQ(stack_->BuildSDESPacket(in, 2, buf.data(), &len), 0);
    // Drops the unused end of the build buffer, so a parser that looks past len leaves the
    // allocation and does not just find zeros.
    const Bytes exact = Prefix(buf, static_cast<std::size_t>(len));
    rtcp_sdes_chunk_t out[2] = {};
    int count = 2;
    ASSERT_EQ(stack_->GetSDESChunks(exact.data(), len, out, &count), 0) << textLen;
    ASSERT_EQ(count, 2) << textLen;
    EXPECT_EQ(ChunkText(out[0]), text);
    EXPECT_EQ(out[1].ssrc, 0x11020304u) << textLen;
    EXPECT_EQ(ChunkText(out[1]), "tail") << textLen;
  }
}

INSTANTIATE_TEST_SUITE_P(RtcpForms, BothFormsTest, ::testing::Values(Form::kDocumented, Form::kRfc3550),
                         [](const ::testing::TestParamInfo<Form>& i) { return std::string(FormName(i.param)); });

// A peer's chunk may carry NAME and TOOL where this library pads; the next
// chunk starts after the null octet that ends them.
TEST_F(RtcpStackTest, SdesSkipsFurtherItemsOfAChunk) {
  const Bytes sdes = {0x82, 0xCA, 0x00, 0x08,                                        // 2 chunks, 8 words
                      0x01, 0x02, 0x03, 0x04, 0x01, 0x03, 'c',  'n',  'm',           // CNAME "cnm"
                      0x02, 0x02, 'b',  'o',  0x06, 0x02, 'g',  's',  0x00, 0x00,    // NAME, TOOL, end
                      0x00,                                                          // padding
                      0x05, 0x06, 0x07, 0x08, 0x01, 0x01, 'x',  0x00};                // second chunk
  // The header takes 4 bytes, the first chunk 20 and the second 8. The null octet is at offset 21,
  // and rounding up to a word leads to the second chunk at 24.
  ASSERT_EQ(sdes.size(), 32u);
  rtcp_sdes_chunk_t out[2] = {};
  int count = 2;
  ASSERT_EQ(stack_->GetSDESChunks(sdes.data(), 32, out, &count), 0);
  ASSERT_EQ(count, 2);
  // Only the first item of a chunk is reported; the NAME and TOOL texts are stepped over, though
  // their lengths are needed to find the chunk's end.
  EXPECT_EQ(ChunkText(out[0]), "cnm");
  EXPECT_EQ(out[1].ssrc, 0x05060708u);
  EXPECT_EQ(ChunkText(out[1]), "x");
}

// A text that ends on a word boundary has no null octet behind it: the
// next chunk follows at once, even when its SSRC starts with a zero byte.
TEST_F(RtcpStackTest, SdesChunkEndingOnAWordIsFollowedByTheNext) {
  // Each chunk is 8 bytes, at offsets 4 and 12. Taking the zero at offset 12 for a terminator
  // would move the second chunk to 16 and read its item bytes as an SSRC.
  const Bytes sdes = {0x82, 0xCA, 0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 'a', 'b',
                      0x00, 0x22, 0x33, 0x44, 0x01, 0x02, 'c',  'd'};
  rtcp_sdes_chunk_t out[2] = {};
  int count = 2;
  ASSERT_EQ(stack_->GetSDESChunks(sdes.data(), static_cast<int>(sdes.size()), out, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ChunkText(out[0]), "ab");
  EXPECT_EQ(out[1].ssrc, 0x00223344u);
  EXPECT_EQ(ChunkText(out[1]), "cd");
}

// Parse, then commit: a bad second chunk keeps the good first one out too.
TEST_F(RtcpStackTest, SdesTruncatedChunkWritesNoRecord) {
  // The second chunk starts at offset 12 and claims 9 text bytes from offset 18, where only 2 of
  // the 20 bytes are left.
  const Bytes sdes = {0x82, 0xCA, 0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x01, 0x01, 'x', 0x00,
                      0x05, 0x06, 0x07, 0x08, 0x01, 0x09, 'y',  'z'};
  rtcp_sdes_chunk_t out[2];
  // A known fill lets the test see whether the first chunk, which parses well, was stored before
  // the second one failed.
  std::memset(out, 0xCD, sizeof(out));
  int count = 2;
  EXPECT_EQ(stack_->GetSDESChunks(sdes.data(), static_cast<int>(sdes.size()), out, &count), -1);
  // On refusal the capacity stays as passed in, so count must not be read as a number of chunks
  // found unless the call returned 0.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(out[0].ssrc, 0xCDCDCDCDu);
  // Within the capacity only the first chunk is read, and it is sound.
  count = 1;
  // A capacity of 1 ends the parse before the faulty chunk, so the same bytes that gave -1 above
  // now give success.
  ASSERT_EQ(stack_->GetSDESChunks(sdes.data(), static_cast<int>(sdes.size()), out, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ChunkText(out[0]), "x");
}

TEST_F(RtcpStackTest, ByeSsrcsAreWholeWordsWithinLen) {
  std::uint32_t ssrcs[4] = {};
  int count = 4;
  ASSERT_EQ(stack_->GetBYESSRCs(kBye.data(), 12, ssrcs, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ssrcs[0], 0x11111111u);
  EXPECT_EQ(ssrcs[1], 0x22222222u);
  // A smaller capacity is no error: the list is cut to the first SSRC and count reports what was
  // stored, not what the packet holds.
  count = 1;
  ASSERT_EQ(stack_->GetBYESSRCs(kBye.data(), 12, ssrcs, &count), 0);
  EXPECT_EQ(count, 1);

  // The 14 bytes leave 10 behind the header: two whole SSRCs and 2 bytes over, which must not
  // become a third, although there is capacity for four.
  const Bytes ragged = Cat({kBye, {0x33, 0x33}});
  count = 4;
  ASSERT_EQ(stack_->GetBYESSRCs(ragged.data(), 14, ssrcs, &count), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(RtcpStackTest, AppAndFeedbackFieldsReadBack) {
  unsigned char name[4] = {};
  ASSERT_EQ(stack_->GetAPPName(kApp.data(), 16, name), 0);
  // The length is given explicitly because the name has no terminating null.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 4), "TEST");
  const unsigned char* data = nullptr;
  int dataLen = -1;
  ASSERT_EQ(stack_->GetAPPData(kApp.data(), 16, &data, &dataLen), 0);
  // Data begins after the header, SSRC and name, 4 bytes each. The pointer refers to the packet
  // itself, as it does for the control information below.
  EXPECT_EQ(data, kApp.data() + 12);
  EXPECT_EQ(dataLen, 4);
  ASSERT_EQ(stack_->GetAPPData(kApp.data(), 12, &data, &dataLen), -1);  // length field says 16

  std::uint32_t sender = 0, media = 0;
  // The two SSRCs differ, so a swap of sender and media would be noticed.
  ASSERT_EQ(stack_->GetFBSSRCs(kNack.data(), 16, &sender, &media), 0);
  EXPECT_EQ(sender, 0x11111111u);
  EXPECT_EQ(media, 0xAAAAAAAAu);
  const unsigned char* fci = nullptr;
  int fciLen = -1;
  ASSERT_EQ(stack_->GetFBControlInfo(kNack.data(), 16, &fci, &fciLen), 0);
  EXPECT_EQ(fci, kNack.data() + 12);
  EXPECT_EQ(fciLen, 4);
  // Twelve bytes are a complete feedback packet, so empty control information is a success with
  // length 0. A report without an extension is treated differently and gives -1.
  ASSERT_EQ(stack_->GetFBControlInfo(kPli.data(), 12, &fci, &fciLen), 0);
  EXPECT_EQ(fciLen, 0);
}

}  // namespace
}  // namespace tevrtp_test
