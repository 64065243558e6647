// A host that declares the RTCP interface and records itself, from their
// published order, and uses the shared library through the factory. Of the
// library's headers only tevrtp_abi.h is included, for the destructor slot
// in the platform's shape: a slot or field out of place shows as a wrong
// value or a crash. The host spells the parameter types its own way (no
// const, unsigned int for the 32-bit values); only the binary layout has to
// agree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tevrtp_abi.h"

// At namespace scope, as in a host's header: types local to this file would
// let the compiler assume no implementation of the interface exists.
struct rtcp_sender_info_t {
  unsigned int ntp_msw, ntp_lsw, rtp_timestamp, packet_count, octet_count;
};
// Seven 32-bit words, 24 bytes with no padding, which is what lets the tests compare whole blocks
// with memcmp. The two bit-fields share one word, and their order matters: on little-endian
// targets GCC and MSVC fill from the low bit, so 0x12 and 0x345678 are held as 0x34567812.
struct rtcp_report_block_t {
  unsigned int ssrc;
  unsigned int fraction_lost : 8;
  unsigned int cumulative_lost : 24;
  unsigned int highest_seq, jitter, lsr, dlsr;
};
// The fields take 4 + 1 + 1 + 255 = 261 bytes, and the alignment of ssrc rounds the record up to
// 264, the stride in an array of chunks. The text is counted by length and needs no terminator.
struct rtcp_sdes_chunk_t {
  unsigned int ssrc;
  unsigned char type;
  unsigned char length;
  unsigned char text[255];
};

class ITevRTCPPacketSink {
 public:
  // Virtual calls go by position, so the slot macro has to stay ahead of OnRTCPPacket and the tail
  // macro after it; here it is the library that calls through the host's table.
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTCPPacketSink)
  virtual int OnRTCPPacket(const unsigned char* packet, int len) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTCPPacketSink)
};

class ITevRTCPStack {
 public:
  // The order of declarations is the contract: inserting, dropping or swapping a method sends
  // every later call to the wrong slot, and the compiler can't notice.
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTCPStack)
  virtual int BuildSRPacket(unsigned int, rtcp_sender_info_t*, rtcp_report_block_t*, int, unsigned char*, int*) = 0;
  virtual int BuildRRPacket(unsigned int, rtcp_report_block_t*, int, unsigned char*, int*) = 0;
  virtual int BuildSDESPacket(rtcp_sdes_chunk_t*, int, unsigned char*, int*) = 0;
  virtual int BuildBYEPacket(unsigned int*, int, unsigned char*, int*) = 0;
  virtual int BuildAPPPacket(unsigned int, unsigned char, unsigned char*, unsigned char*, int, unsigned char*, int*) = 0;
  virtual int BuildRTPFBPacket(unsigned int, unsigned int, unsigned char, unsigned char*, int, unsigned char*, int*) = 0;
  virtual int BuildPSFBPacket(unsigned int, unsigned int, unsigned char, unsigned char*, int, unsigned char*, int*) = 0;
  // The packet pointers and their lengths are parallel arrays, with the int between them and the
  // output buffer giving the number of entries.
  virtual int BuildCompoundPacket(unsigned char**, int*, int, unsigned char*, int*) = 0;
  virtual int SplitCompoundPacket(ITevRTCPPacketSink*, unsigned char*, int) = 0;
  virtual bool IsValidPacket(unsigned char*, int) = 0;
  virtual unsigned char GetPacketType(unsigned char*, int) = 0;
  virtual unsigned int GetSenderSSRC(unsigned char*, int) = 0;
  virtual int GetReportCount(unsigned char*, int) = 0;
  virtual int GetReportBlocks(unsigned char*, int, rtcp_report_block_t*, int*) = 0;
  virtual int GetSenderInfo(unsigned char*, int, rtcp_sender_info_t*) = 0;
  virtual int GetReportExtension(unsigned char*, int, unsigned char**, int*) = 0;
  virtual int GetSDESCount(unsigned char*, int) = 0;
  virtual int GetSDESChunks(unsigned char*, int, rtcp_sdes_chunk_t*, int*) = 0;
  virtual int GetBYECount(unsigned char*, int) = 0;
  virtual int GetBYESSRCs(unsigned char*, int, unsigned int*, int*) = 0;
  virtual unsigned char GetAPPSubtype(unsigned char*, int) = 0;
  virtual int GetAPPName(unsigned char*, int, unsigned char*) = 0;
  virtual int GetAPPData(unsigned char*, int, unsigned char**, int*) = 0;
  virtual unsigned char GetRTPFBFormat(unsigned char*, int) = 0;
  virtual unsigned char GetPSFBFormat(unsigned char*, int) = 0;
  virtual int GetFBSSRCs(unsigned char*, int, unsigned int*, unsigned int*) = 0;
  virtual int GetFBControlInfo(unsigned char*, int, unsigned char**, int*) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTCPStack)
};

// The host's view of the two exported functions: plain C names.
extern "C" void CreateTevRTCPStack(ITevRTCPStack** stack);
// C linkage leaves the parameter types out of the symbol, so the link succeeds whatever this
// host's ITevRTCPStack looks like; a mismatch can show only when the tests run.
extern "C" void CreateTevRTCPStackRfc3550(ITevRTCPStack** stack);
extern "C" void DestroyTevRTCPStack(ITevRTCPStack* stack);

namespace {

// Keeps the length of each packet handed over, in call order, so that a split can be compared with
// the lengths that went into the compound. It also exercises the interface in the other direction,
// from the library into an object the host built.
struct CollectingSink : ITevRTCPPacketSink {
  std::vector<int> lengths;
  int OnRTCPPacket(const unsigned char*, int len) override {
    lengths.push_back(len);
    return 0;
  }
};

// Each test gets its own stack from CreateTevRTCPStack. The pointer starts as null so that a
// factory that stores nothing fails SetUp; GoogleTest still runs TearDown then, which hands that
// null to DestroyTevRTCPStack.
class RtcpHostAbiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTevRTCPStack(&stack_);
    ASSERT_NE(stack_, nullptr);
  }
  void TearDown() override { DestroyTevRTCPStack(stack_); }
  ITevRTCPStack* stack_ = nullptr;
};

TEST_F(RtcpHostAbiTest, ReportsRoundTripThroughHostRecords) {
  // Every field has a different value, so two fields swapped in the layout can't pass unnoticed.
  rtcp_sender_info_t info = {0x01010101u, 0x02020202u, 0x03030303u, 44, 5500};
  rtcp_report_block_t blocks[2] = {};
  blocks[0] = {0xA1u, 0x12, 0x345678, 0x10001u, 7, 0xABCDEF01u, 0x4000u};
  // Both loss fields at their maximum fill the shared word, so a bit spilling from one into the
  // other would show against the first block.
  blocks[1] = {0xB2u, 0xFF, 0xFFFFFF, 0x20002u, 8, 0x11112222u, 0x8000u};
  unsigned char buf[128] = {};
  // The length goes in as the capacity of the buffer and comes back as the bytes written.
  int len = sizeof(buf);
  ASSERT_EQ(stack_->BuildSRPacket(0xC0FFEEu, &info, blocks, 2, buf, &len), 0);
  // 4 bytes of header, 4 of SSRC, 20 of sender info and 2 * 24 of report blocks make 76.
  ASSERT_EQ(len, 76);
  // The loss word on the wire: fraction first, then the 24-bit count.
  EXPECT_EQ(buf[32], 0x12);
  // The first block starts at 4 + 4 + 20 = 28 and its loss word at 32. The count 0x345678 follows
  // the fraction high byte first, as 34 56 78 in bytes 33 to 35, unlike its order in a
  // little-endian host's memory.
  EXPECT_EQ(buf[33], 0x34);
  EXPECT_EQ(buf[35], 0x78);

  EXPECT_TRUE(stack_->IsValidPacket(buf, len));
  EXPECT_EQ(stack_->GetPacketType(buf, len), 200);
  EXPECT_EQ(stack_->GetSenderSSRC(buf, len), 0xC0FFEEu);
  EXPECT_EQ(stack_->GetReportCount(buf, len), 2);
  rtcp_sender_info_t infoOut = {};
  ASSERT_EQ(stack_->GetSenderInfo(buf, len, &infoOut), 0);
  EXPECT_EQ(std::memcmp(&infoOut, &info, sizeof(info)), 0);
  rtcp_report_block_t out[2] = {};
  // Capacity of the array on the way in, number of blocks read on the way out.
  int count = 2;
  ASSERT_EQ(stack_->GetReportBlocks(buf, len, out, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::memcmp(out, blocks, sizeof(blocks)), 0);
  unsigned char* ext = nullptr;
  int extLen = 0;
  // The two blocks end exactly at byte 76, so no bytes are left for an extension and the call
  // reports -1.
  EXPECT_EQ(stack_->GetReportExtension(buf, len, &ext, &extLen), -1);
}

TEST_F(RtcpHostAbiTest, SourceDescriptionAndGoodbyeThroughHostRecords) {
  rtcp_sdes_chunk_t chunk = {};
  chunk.ssrc = 0x5151u;
  chunk.type = 1;
  // Counts the nine characters without a terminator, so the reader below has to build its string
  // from the length.
  chunk.length = 9;
  std::memcpy(chunk.text, "host@here", 9);
  unsigned char sdes[300] = {};
  int sdesLen = sizeof(sdes);
  ASSERT_EQ(stack_->BuildSDESPacket(&chunk, 1, sdes, &sdesLen), 0);
  EXPECT_EQ(stack_->GetSDESCount(sdes, sdesLen), 1);
  rtcp_sdes_chunk_t back = {};
  int count = 1;
  ASSERT_EQ(stack_->GetSDESChunks(sdes, sdesLen, &back, &count), 0);
  EXPECT_EQ(back.ssrc, 0x5151u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.text), back.length), "host@here");

  unsigned int ssrcs[2] = {0x5151u, 0x6262u};
  unsigned char bye[16] = {};
  int byeLen = sizeof(bye);
  ASSERT_EQ(stack_->BuildBYEPacket(ssrcs, 2, bye, &byeLen), 0);
  EXPECT_EQ(stack_->GetBYECount(bye, byeLen), 2);
  unsigned int got[2] = {};
  // The SDES call used count as its output, so it has to be set to the new array's capacity again.
  count = 2;
  ASSERT_EQ(stack_->GetBYESSRCs(bye, byeLen, got, &count), 0);
  // Checking the second entry proves the step from one SSRC to the next as well as the start of
  // the list.
  EXPECT_EQ(got[1], 0x6262u);

  unsigned char* packets[2] = {sdes, bye};
  int lengths[2] = {sdesLen, byeLen};
  unsigned char compound[400] = {};
  int total = sizeof(compound);
  ASSERT_EQ(stack_->BuildCompoundPacket(packets, lengths, 2, compound, &total), 0);
  CollectingSink sink;
  ASSERT_EQ(stack_->SplitCompoundPacket(&sink, compound, total), 0);
  // The sink must be called once per packet, in the order they were joined, with the lengths the
  // builders returned.
  EXPECT_EQ(sink.lengths, (std::vector<int>{sdesLen, byeLen}));
}

// GetFBControlInfo is the last method declared before the destructor tail, so reaching it
// correctly shows that no slot ahead of it has shifted the table.
TEST_F(RtcpHostAbiTest, ApplicationAndFeedbackUpToTheLastSlot) {
  unsigned char name[4] = {'H', 'O', 'S', 'T'};
  unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char app[32] = {};
  int appLen = sizeof(app);
  ASSERT_EQ(stack_->BuildAPPPacket(0x77u, 9, name, data, 8, app, &appLen), 0);
  EXPECT_EQ(stack_->GetAPPSubtype(app, appLen), 9);
  // The name is exactly four bytes with no terminator, hence memcmp rather than a string
  // comparison.
  unsigned char nameOut[4] = {};
  ASSERT_EQ(stack_->GetAPPName(app, appLen, nameOut), 0);
  EXPECT_EQ(std::memcmp(nameOut, name, 4), 0);
  unsigned char* dataOut = nullptr;
  int dataLen = 0;
  ASSERT_EQ(stack_->GetAPPData(app, appLen, &dataOut, &dataLen), 0);
  EXPECT_EQ(dataLen, 8);

  unsigned char fci[4] = {0, 5, 0, 1};
  unsigned char rtpfb[16] = {};
  int rtpfbLen = sizeof(rtpfb);
  ASSERT_EQ(stack_->BuildRTPFBPacket(0x10u, 0x20u, 1, fci, 4, rtpfb, &rtpfbLen), 0);
  EXPECT_EQ(stack_->GetRTPFBFormat(rtpfb, rtpfbLen), 1);
  unsigned char psfb[12] = {};
  int psfbLen = sizeof(psfb);
  // A null payload is accepted with length 0. The packet is then the header and two SSRCs, 4 + 4 +
  // 4 = 12 bytes, which fills the buffer exactly.
  ASSERT_EQ(stack_->BuildPSFBPacket(0x10u, 0x20u, 4, nullptr, 0, psfb, &psfbLen), 0);
  EXPECT_EQ(stack_->GetPSFBFormat(psfb, psfbLen), 4);
  unsigned int sender = 0, media = 0;
  ASSERT_EQ(stack_->GetFBSSRCs(rtpfb, rtpfbLen, &sender, &media), 0);
  EXPECT_EQ(sender, 0x10u);
  EXPECT_EQ(media, 0x20u);
  unsigned char* fciOut = nullptr;
  int fciLen = 0;
  ASSERT_EQ(stack_->GetFBControlInfo(rtpfb, rtpfbLen, &fciOut, &fciLen), 0);
  // The result points into the caller's packet, just past the 12 bytes of header and SSRCs, and is
  // not a copy; it lasts only as long as rtpfb does.
  EXPECT_EQ(fciOut, rtpfb + 12);
  EXPECT_EQ(fciLen, 4);
}

// The second factory gives the same interface; the RFC 3550 form shows in
// the length field, and DestroyTevRTCPStack takes its stack back.
TEST(RtcpHostAbiFactory, Rfc3550StackThroughTheSameSlots) {
  ITevRTCPStack* stack = nullptr;
  CreateTevRTCPStackRfc3550(&stack);
  ASSERT_NE(stack, nullptr);
  rtcp_report_block_t block = {0xA1u, 0x12, 0x345678, 0x10001u, 7, 0xABCDEF01u, 0x4000u};
  unsigned char rr[32] = {};
  int len = sizeof(rr);
  ASSERT_EQ(stack->BuildRRPacket(0xC0FFEEu, &block, 1, rr, &len), 0);
  // 4 bytes of header, 4 of SSRC and one 24-byte block make 32, so an exactly full buffer has to
  // be accepted.
  ASSERT_EQ(len, 32);
  // Version 2 in the top two bits gives 0x80, padding is clear, and the report count of 1 sits in
  // the low five bits.
  EXPECT_EQ(rr[0], 0x81);
  EXPECT_EQ(rr[1], 201);
  // 32 bytes are 8 words, and 8 - 1 = 7 goes in the low byte of the length field.
  EXPECT_EQ(rr[3], 7) << "words minus one";
  rtcp_report_block_t out = {};
  int count = 1;
  ASSERT_EQ(stack->GetReportBlocks(rr, len, &out, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::memcmp(&out, &block, sizeof(block)), 0);
  unsigned int ssrc = 0x5151u;
  unsigned char bye[8] = {};
  int byeLen = sizeof(bye);
  ASSERT_EQ(stack->BuildBYEPacket(&ssrc, 1, bye, &byeLen), 0);
  unsigned char* packets[2] = {rr, bye};
  int lengths[2] = {len, byeLen};
  // Exactly 32 + 8 bytes, so the join has no room for anything beyond the two packets.
  unsigned char compound[40] = {};
  int total = sizeof(compound);
  ASSERT_EQ(stack->BuildCompoundPacket(packets, lengths, 2, compound, &total), 0);
  CollectingSink sink;
  ASSERT_EQ(stack->SplitCompoundPacket(&sink, compound, total), 0);
  EXPECT_EQ(sink.lengths, (std::vector<int>{32, 8}));
  DestroyTevRTCPStack(stack);
}

TEST(RtcpHostAbiFactory, NullArgumentsAreIgnored) {
  CreateTevRTCPStack(nullptr);
  CreateTevRTCPStackRfc3550(nullptr);
  // The fixture's TearDown depends on this when its SetUp fails before a stack exists.
  DestroyTevRTCPStack(nullptr);
  SUCCEED() << "neither call may touch a null pointer";
}

}  // namespace
