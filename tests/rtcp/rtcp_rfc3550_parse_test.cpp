// Parsing in the RFC 3550 form: lengths as words minus one, the padding bit,
// the header's counts bounding the lists, SDES item lists, and the checks of
// RFC 3550 appendix A.2 on compound packets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rtcp_parse_cases.h"
#include "rtcp_stack_fixture.h"
#include "tev_rtcp_stack.h"

namespace tevrtp_test {
namespace {

// Hand-made packets; each length field counts the words minus one.
const Bytes kRr = {0x80, 0xC9, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44};
const Bytes kSdesHello = {0x81, 0xCA, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04,
                          0x01, 0x05, 'h',  'e',  'l',  'l',  'o',  0x00};
const Bytes kBye = {0x82, 0xCB, 0x00, 0x02, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
const Bytes kByeHeaderOnly = {0x80, 0xCB, 0x00, 0x00};
const Bytes kApp = {0x83, 0xCC, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04, 'T', 'E', 'S', 'T', 0xDE, 0xAD, 0xBE, 0xEF};
const Bytes kPli = {0x81, 0xCE, 0x00, 0x02, 0x11, 0x11, 0x11, 0x11, 0xAA, 0xAA, 0xAA, 0xAA};

// The packet with `pad` padding bytes appended (the last holds the count),
// its padding bit set and its length field grown to match.
Bytes Padded(Bytes packet, std::uint8_t pad) {
  for (int i = 1; i < pad; ++i) packet.push_back(0);
  packet.push_back(pad);
  packet[0] |= 0x20;
  const std::size_t words = packet.size() / 4 - 1;
  packet[2] = static_cast<std::uint8_t>(words >> 8);
  packet[3] = static_cast<std::uint8_t>(words);
  return packet;
}

rtcp_report_block_t Block(std::uint32_t seed) { return MakeBlock(seed); }

Bytes BuildRr(ITevRTCPStack& s, int count) {
  std::vector<rtcp_report_block_t> blocks;
  for (int i = 0; i <= count; ++i) blocks.push_back(Block(static_cast<std::uint32_t>(i)));
  Bytes buf(8 + 24 * 31);
  int len = static_cast<int>(buf.size());
  EXPECT_EQ(s.BuildRRPacket(0x5EED0001u, blocks.data(), count, buf.data(), &len), 0);
  buf.resize(static_cast<std::size_t>(len));
  return buf;
}

// ---- IsValidPacket -----------------------------------------------------

// Judged by IsValidTest (rtcp_parse_test.cpp) over a stack of this form.
constexpr Form kRfc = Form::kRfc3550;

INSTANTIATE_TEST_SUITE_P(
    Rfc3550Cases, IsValidTest,
    ::testing::Values(ValidCase{"ReceiverReport", kRr, true, kRfc},
                      ValidCase{"HeaderOnlyWithLengthZero", kByeHeaderOnly, true, kRfc},
                      ValidCase{"LengthOneWordPastLen", {0x80, 0xC9, 0x00, 0x02, 0, 0, 0, 0}, false, kRfc},
                      ValidCase{"DocumentedLengthIsOneWordTooMany", {0x80, 0xC9, 0x00, 0x02, 1, 2, 3, 4}, false, kRfc},
                      ValidCase{"LengthShorterThanLen", Cat({kRr, kRr}), true, kRfc},
                      ValidCase{"PaddingOfFour", Padded(kRr, 4), true, kRfc},
                      ValidCase{"PaddedApp", Padded(kApp, 8), true, kRfc},
                      ValidCase{"PaddingUpToTheHeader", {0xA0, 0xCB, 0x00, 0x01, 0, 0, 0, 4}, true, kRfc},
                      ValidCase{"PaddingIntoTheHeader", {0xA0, 0xCB, 0x00, 0x01, 0, 0, 0, 5}, false, kRfc},
                      ValidCase{"PaddingCountZero", {0xA0, 0xC9, 0x00, 0x01, 0, 0, 0, 0}, false, kRfc},
                      ValidCase{"PaddingCountPastThePacket", {0xA0, 0xC9, 0x00, 0x01, 0, 0, 0, 0xFF}, false, kRfc},
                      ValidCase{"Version1", {0x40, 0xC9, 0x00, 0x01, 0, 0, 0, 0}, false, kRfc},
                      ValidCase{"Type207", {0x80, 207, 0x00, 0x01, 0, 0, 0, 0}, false, kRfc},
                      ValidCase{"ThreeBytes", {0x80, 0xC9, 0x00}, false, kRfc}),
    [](const ::testing::TestParamInfo<ValidCase>& i) { return std::string(i.param.name); });

// ---- Padding is not read as fields -----------------------------------------

TEST_F(Rfc3550StackTest, PaddingIsNotAReportExtension) {
  const Bytes rr = Padded(BuildRr(*stack_, 1), 8);
  ASSERT_EQ(rr.size(), 40u);
  const unsigned char* ext = nullptr;
  int extLen = -1;
  EXPECT_EQ(stack_->GetReportExtension(rr.data(), 40, &ext, &extLen), -1);
  rtcp_report_block_t blocks[2] = {};
  int count = 2;
  ASSERT_EQ(stack_->GetReportBlocks(rr.data(), 40, blocks, &count), 0);
  EXPECT_EQ(count, 1);

  // Profile-specific bytes before the padding are the extension.
  Bytes withExt = BuildRr(*stack_, 1);
  withExt.insert(withExt.end(), {1, 2, 3, 4});
  withExt = Padded(withExt, 4);
  ASSERT_EQ(stack_->GetReportExtension(withExt.data(), static_cast<int>(withExt.size()), &ext, &extLen), 0);
  EXPECT_EQ(ext, withExt.data() + 32);
  EXPECT_EQ(extLen, 4);
}

TEST_F(Rfc3550StackTest, PayloadsEndBeforeThePadding) {
  const Bytes app = Padded(kApp, 4);
  const unsigned char* data = nullptr;
  int dataLen = -1;
  ASSERT_EQ(stack_->GetAPPData(app.data(), static_cast<int>(app.size()), &data, &dataLen), 0);
  EXPECT_EQ(data, app.data() + 12);
  EXPECT_EQ(dataLen, 4);

  const Bytes pli = Padded(kPli, 4);
  const unsigned char* fci = nullptr;
  int fciLen = -1;
  ASSERT_EQ(stack_->GetFBControlInfo(pli.data(), static_cast<int>(pli.size()), &fci, &fciLen), 0);
  EXPECT_EQ(fciLen, 0);
  // Given with the rest of a compound packet, the payload still ends with
  // the packet.
  const Bytes both = Cat({kApp, kRr});
  ASSERT_EQ(stack_->GetAPPData(both.data(), static_cast<int>(both.size()), &data, &dataLen), 0);
  EXPECT_EQ(dataLen, 4);
}

// ---- The header's counts bound the lists -----------------------------------

// RFC 3550 6.4.2: profile-specific extensions follow the counted blocks; one
// the size of a block is still not a block.
TEST_F(Rfc3550StackTest, ReportBlocksStopAtTheReportCount) {
  Bytes rr = BuildRr(*stack_, 1);
  const Bytes extension(24, 0x5A);
  rr.insert(rr.end(), extension.begin(), extension.end());
  rr[3] = static_cast<std::uint8_t>(rr.size() / 4 - 1);
  rtcp_report_block_t blocks[3] = {};
  int count = 3;
  ASSERT_EQ(stack_->GetReportBlocks(rr.data(), static_cast<int>(rr.size()), blocks, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(blocks[0].ssrc, Block(0).ssrc);
  const unsigned char* ext = nullptr;
  int extLen = -1;
  ASSERT_EQ(stack_->GetReportExtension(rr.data(), static_cast<int>(rr.size()), &ext, &extLen), 0);
  EXPECT_EQ(extLen, 24);
}

// RFC 3550 6.6: an optional reason follows the counted SSRCs.
TEST_F(Rfc3550StackTest, ByeSourcesStopAtTheSourceCount) {
  const Bytes bye = {0x81, 0xCB, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11, 0x07, 'c', 'l', 'o', 's', 'i', 'n', 'g'};
  std::uint32_t ssrcs[4] = {};
  int count = 4;
  ASSERT_EQ(stack_->GetBYESSRCs(bye.data(), static_cast<int>(bye.size()), ssrcs, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ssrcs[0], 0x11111111u);
  EXPECT_EQ(stack_->GetBYECount(bye.data(), static_cast<int>(bye.size())), 1);
}

// ---- SDES item lists ---------------------------------------------------------

// A chunk as standard peers send it: CNAME, NAME and TOOL, then the null
// item; a chunk with no items; and a text ending on a word, after which a
// whole word holds the null item.
TEST_F(Rfc3550StackTest, SdesChunksEndAfterTheirNullItem) {
  const Bytes sdes = {0x83, 0xCA, 0x00, 0x0A,                                       // 3 chunks, 11 words
                      0x01, 0x02, 0x03, 0x04, 0x01, 0x03, 'c',  'n',  'm',          // CNAME "cnm"
                      0x02, 0x02, 'b',  'o',  0x06, 0x02, 'g',  's',  0x00, 0x00,   // NAME, TOOL, null
                      0x00,                                                         // padding
                      0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x00, 0x00,               // no items
                      0x00, 0x0A, 0x0B, 0x0C, 0x01, 0x02, 'a',  'b',  0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(sdes.size(), 44u);
  rtcp_sdes_chunk_t out[4] = {};
  int count = 4;
  ASSERT_EQ(stack_->GetSDESChunks(sdes.data(), 44, out, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(out[0].ssrc, 0x01020304u);
  EXPECT_EQ(out[0].type, 1);
  EXPECT_EQ(ChunkText(out[0]), "cnm");
  EXPECT_EQ(out[1].ssrc, 0x05060708u);
  EXPECT_EQ(out[1].type, 0);
  EXPECT_EQ(out[1].length, 0);
  EXPECT_EQ(out[2].ssrc, 0x000A0B0Cu);
  EXPECT_EQ(ChunkText(out[2]), "ab");
}

// Without its null item a chunk runs on into whatever follows: refused,
// with nothing written.
TEST_F(Rfc3550StackTest, SdesChunkWithoutNullItemIsRefused) {
  const Bytes sdes = {0x81, 0xCA, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 'a', 'b'};
  rtcp_sdes_chunk_t out[1];
  std::memset(out, 0xCD, sizeof(out));
  int count = 1;
  EXPECT_EQ(stack_->GetSDESChunks(sdes.data(), static_cast<int>(sdes.size()), out, &count), -1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(out[0].ssrc, 0xCDCDCDCDu);
}

// ---- Compound packets: RFC 3550 appendix A.2 ---------------------------------

// Run by SplitMalformedTest (rtcp_parse_test.cpp): the whole compound is
// checked first, so a failing one hands the sink nothing.
INSTANTIATE_TEST_SUITE_P(
    Rfc3550Cases, SplitMalformedTest,
    ::testing::Values(
        SplitCase{"ReceiverReportSdesBye", Cat({kRr, kSdesHello, kBye}), 0, 3, kRfc},
        SplitCase{"ByeWithoutSources", Cat({kRr, kByeHeaderOnly}), 0, 2, kRfc},
        SplitCase{"PaddingOnTheLast", Cat({kRr, Padded(kBye, 4)}), 0, 2, kRfc},
        SplitCase{"UnknownTypeAfterTheFirst", Cat({kRr, {0x80, 207, 0x00, 0x00}}), 0, 2, kRfc},
        SplitCase{"FirstIsNotAReport", Cat({kSdesHello, kRr}), -4, 0, kRfc},
        SplitCase{"LoneFeedback", kPli, -4, 0, kRfc},
        SplitCase{"PaddingBeforeTheLast", Cat({Padded(kRr, 4), kBye}), -4, 0, kRfc},
        SplitCase{"SecondIsVersion1", Cat({kRr, {0x40, 0xCB, 0x00, 0x00}}), -4, 0, kRfc},
        SplitCase{"TrailingZeroWord", Cat({kRr, kBye, {0x00, 0x00, 0x00, 0x00}}), -4, 0, kRfc},
        SplitCase{"SecondRunsPastTheEnd", Cat({kRr, {0x81, 0xCB, 0x00, 0x05, 1, 2, 3, 4}}), -3, 0, kRfc},
        SplitCase{"TrailingBytes", Cat({kRr, {0x80, 0xC9}}), -3, 0, kRfc},
        SplitCase{"DocumentedLengths", {0x80, 0xC9, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44}, -3, 0, kRfc}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

// The packets handed over read back through the accessors, padding and all.
TEST_F(Rfc3550StackTest, SplitPacketsReadBack) {
  const Bytes compound = Cat({BuildRr(*stack_, 2), kSdesHello, Padded(kBye, 8)});
  struct Reader : ITevRTCPPacketSink {
    ITevRTCPStack* s = nullptr;
    std::vector<std::uint8_t> types;
    int blocks = -1;
    std::string cname;
    int byeSources = -1;
    int OnRTCPPacket(const unsigned char* p, int len) override {
      types.push_back(s->GetPacketType(p, len));
      rtcp_report_block_t b[4];
      rtcp_sdes_chunk_t c[2];
      std::uint32_t ssrcs[4];
      int n = 4;
      if (s->GetReportBlocks(p, len, b, &n) == 0) blocks = n;
      n = 2;
      if (s->GetSDESChunks(p, len, c, &n) == 0 && n == 1) cname = ChunkText(c[0]);
      n = 4;
      if (s->GetBYESSRCs(p, len, ssrcs, &n) == 0) byeSources = n;
      return 0;
    }
  } reader;
  reader.s = stack_.get();
  ASSERT_EQ(stack_->SplitCompoundPacket(&reader, compound.data(), static_cast<int>(compound.size())), 0);
  EXPECT_EQ(reader.types, (std::vector<std::uint8_t>{201, 202, 203}));
  EXPECT_EQ(reader.blocks, 2);
  EXPECT_EQ(reader.cname, "hello");
  EXPECT_EQ(reader.byeSources, 2);
}

// Each form reads its own packets and refuses or misreads the other's:
// that is why a host must pick the form of its peer.
TEST(RtcpWireForms, EachFormRefusesTheOthersCompound) {
  const StackPtr documented = MakeStack(Form::kDocumented);
  const StackPtr rfc = MakeStack(Form::kRfc3550);
  ASSERT_NE(documented, nullptr);
  ASSERT_NE(rfc, nullptr);
  RecordingSink sink;
  const Bytes rfcCompound = Cat({kRr, kSdesHello, kBye});
  EXPECT_NE(documented->SplitCompoundPacket(&sink, rfcCompound.data(), static_cast<int>(rfcCompound.size())), 0);
  const Bytes documentedCompound = {0x80, 0xC9, 0x00, 0x02, 0x11, 0x22, 0x33, 0x44,
                                    0x82, 0xCB, 0x00, 0x03, 1, 1, 1, 1, 2, 2, 2, 2};
  sink.calls.clear();
  EXPECT_EQ(rfc->SplitCompoundPacket(&sink, documentedCompound.data(), static_cast<int>(documentedCompound.size())), -3);
  EXPECT_TRUE(sink.calls.empty());
}

}  // namespace
}  // namespace tevrtp_test
