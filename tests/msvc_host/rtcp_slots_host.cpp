// The 27 operations of ITevRTCPStack from an MSVC host, in slot order: each
// builder's packet type and size, then each accessor on packets whose
// values differ from one field to the next, and SplitCompoundPacket handing
// the packets to the host's own sink.
#include "host_check.h"
#include <tevrtp/tev_rtcp_stack.h>

namespace {

// Keeps the type byte and length of the first four packets but counts all of them, so surplus
// deliveries show in calls without writing past the arrays.
class RtcpSink : public ITevRTCPPacketSink {
 public:
  int OnRTCPPacket(const unsigned char* packet, int len) override {
    if (calls < 4) {
      types[calls] = packet[1];
      lengths[calls] = len;
    }
    ++calls;
    return 0;
  }
  int calls = 0;
  int types[4] = {};
  int lengths[4] = {};
};

// Each length starts as the size of its buffer and is replaced by the builder with the bytes
// written. A length must therefore be set back to the buffer size before its buffer is built into
// again.
struct Packets {
  unsigned char sr[128], rr[64], sdes[300], bye[16], app[32], rtpfb[16], psfb[12];
  int srLen = 128, rrLen = 64, sdesLen = 300, byeLen = 16, appLen = 32, rtpfbLen = 16, psfbLen = 12;
};
Packets built;
// Shared by two groups that main runs in order: RtcpBuildSlots creates the stack and fills built,
// then RtcpParseSlots reads both and destroys the stack.
ITevRTCPStack* stack = nullptr;

const rtcp_sender_info_t kInfo = {0x01010101u, 0x02020202u, 0x03030303u, 44, 5500};
// The second block puts the 8-bit fraction lost and the 24-bit cumulative loss at their largest
// values, so a field cut short or spilling into its neighbour changes the result.
rtcp_report_block_t blocks[2] = {{0xA1u, 0x12, 0x345678, 0x10001u, 7, 0xABCDEF01u, 0x4000u},
                                 {0xB2u, 0xFF, 0xFFFFFF, 0x20002u, 8, 0x11112222u, 0x8000u}};

void BuildAll() {
  Packets& b = built;
  HOST_CHECK(stack->BuildSRPacket(0xC0FFEEu, &kInfo, blocks, 2, b.sr, &b.srLen) == 0);
  // 4 bytes of header, 4 of SSRC and 20 of sender info make 28, and each report block adds 24, so
  // two blocks give 76.
  HOST_CHECK(b.srLen == 28 + 48 && b.sr[1] == 200);
  HOST_CHECK(stack->BuildRRPacket(0xBEEFu, blocks, 1, b.rr, &b.rrLen) == 0);
  HOST_CHECK(b.rrLen == 8 + 24 && b.rr[1] == 201);
  rtcp_sdes_chunk_t chunk = {};
  chunk.ssrc = 0x5151u;
  chunk.type = 1;
  chunk.length = 9;
  memcpy(chunk.text, "host@here", 9);
  HOST_CHECK(stack->BuildSDESPacket(&chunk, 1, b.sdes, &b.sdesLen) == 0);
  // Header 4, SSRC 4, item type and length 2 and text 9 make 19. The zero byte that ends the chunk
  // brings it to 20, already a multiple of four.
  HOST_CHECK(b.sdes[1] == 202 && b.sdesLen == 20);
  const uint32_t ssrcs[2] = {0x5151u, 0x6262u};
  HOST_CHECK(stack->BuildBYEPacket(ssrcs, 2, b.bye, &b.byeLen) == 0);
  HOST_CHECK(b.bye[1] == 203 && b.byeLen == 12);
  const unsigned char name[4] = {'H', 'O', 'S', 'T'};
  const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  HOST_CHECK(stack->BuildAPPPacket(0x77u, 9, name, data, 8, b.app, &b.appLen) == 0);
  // Header 4, SSRC 4, name 4 and data 8 make 20.
  HOST_CHECK(b.app[1] == 204 && b.appLen == 20);
  const unsigned char fci[4] = {0, 5, 0, 1};
  // The 12 fixed bytes and 4 of control information fill the 16-byte buffer exactly, so this also
  // checks that an exact fit is accepted.
  HOST_CHECK(stack->BuildRTPFBPacket(0x10u, 0x20u, 1, fci, 4, b.rtpfb, &b.rtpfbLen) == 0);
  HOST_CHECK(b.rtpfb[1] == 205 && b.rtpfbLen == 16);
  // Null control information is valid with length 0. The packet is then just the 12 fixed bytes,
  // again an exact fit.
  HOST_CHECK(stack->BuildPSFBPacket(0x30u, 0x40u, 4, nullptr, 0, b.psfb, &b.psfbLen) == 0);
  HOST_CHECK(b.psfb[1] == 206 && b.psfbLen == 12);
}

}  // namespace

// Leaves the stack alive on purpose, since RtcpParseSlots goes on using it and the packets built
// here.
void RtcpBuildSlots() {
  CreateTevRTCPStack(&stack);
  HOST_CHECK(stack != nullptr);
  if (stack == nullptr) return;
  BuildAll();
  const unsigned char* packets[2] = {built.sdes, built.bye};
  const int lengths[2] = {built.sdesLen, built.byeLen};
  unsigned char compound[64];
  int total = sizeof(compound);
  HOST_CHECK(stack->BuildCompoundPacket(packets, lengths, 2, compound, &total) == 0);
  // The SDES packet takes the first 20 bytes, so the BYE packet must start at offset 20 and end at
  // 32.
  HOST_CHECK(total == 32 && memcmp(compound + 20, built.bye, 12) == 0);
}

// Needs RtcpBuildSlots to have run before it, and does nothing when that group got no stack.
void RtcpParseSlots() {
  if (stack == nullptr) return;
  Packets& b = built;
  const unsigned char* packets[3] = {b.sr, b.app, b.psfb};
  const int lengths[3] = {b.srLen, b.appLen, b.psfbLen};
  unsigned char compound[160];
  int total = sizeof(compound);
  // The three packets take 76 + 20 + 12 = 108 of the 160 bytes, and total then holds the length
  // that is split again.
  stack->BuildCompoundPacket(packets, lengths, 3, compound, &total);
  RtcpSink sink;
  HOST_CHECK(stack->SplitCompoundPacket(&sink, compound, total) == 0);
  HOST_CHECK(sink.calls == 3 && sink.types[0] == 200 && sink.types[1] == 204 && sink.types[2] == 206);
  HOST_CHECK(sink.lengths[0] == b.srLen && sink.lengths[2] == b.psfbLen);

  HOST_CHECK(stack->IsValidPacket(b.sr, b.srLen));
  // Three bytes cannot hold even the 4-byte common header.
  HOST_CHECK(!stack->IsValidPacket(b.sr, 3));
  HOST_CHECK(stack->GetPacketType(b.rr, b.rrLen) == 201);
  HOST_CHECK(stack->GetSenderSSRC(b.sr, b.srLen) == 0xC0FFEEu);
  HOST_CHECK(stack->GetReportCount(b.sr, b.srLen) == 2);
  rtcp_report_block_t out[2] = {};
  // Passed in as the number of blocks out can take and returned as the number stored. It is set
  // again before each later call that uses it.
  int count = 2;
  HOST_CHECK(stack->GetReportBlocks(b.sr, b.srLen, out, &count) == 0);
  HOST_CHECK(count == 2 && out[1].cumulative_lost == 0xFFFFFFu && out[1].dlsr == 0x8000u);
  rtcp_sender_info_t info = {};
  HOST_CHECK(stack->GetSenderInfo(b.sr, b.srLen, &info) == 0);
  HOST_CHECK(info.octet_count == 5500 && info.ntp_lsw == 0x02020202u);
  const unsigned char* ext = nullptr;
  int extLen = 0;
  // The report ends right after its second block, so there is no extension to return and the call
  // fails.
  HOST_CHECK(stack->GetReportExtension(b.sr, b.srLen, &ext, &extLen) == -1);
  HOST_CHECK(stack->GetSDESCount(b.sdes, b.sdesLen) == 1);
  rtcp_sdes_chunk_t chunk = {};
  count = 1;
  HOST_CHECK(stack->GetSDESChunks(b.sdes, b.sdesLen, &chunk, &count) == 0);
  HOST_CHECK(chunk.ssrc == 0x5151u && chunk.length == 9 && memcmp(chunk.text, "host@here", 9) == 0);
  HOST_CHECK(stack->GetBYECount(b.bye, b.byeLen) == 2);
  uint32_t ssrcs[2] = {};
  count = 2;
  HOST_CHECK(stack->GetBYESSRCs(b.bye, b.byeLen, ssrcs, &count) == 0);
  HOST_CHECK(count == 2 && ssrcs[1] == 0x6262u);
  HOST_CHECK(stack->GetAPPSubtype(b.app, b.appLen) == 9);
  unsigned char name[4] = {};
  HOST_CHECK(stack->GetAPPName(b.app, b.appLen, name) == 0 && memcmp(name, "HOST", 4) == 0);
  const unsigned char* data = nullptr;
  int dataLen = 0;
  HOST_CHECK(stack->GetAPPData(b.app, b.appLen, &data, &dataLen) == 0);
  // The result points into the packet itself, past header, SSRC and name, so it lives only as long
  // as the packet's buffer.
  HOST_CHECK(data == b.app + 12 && dataLen == 8);
  HOST_CHECK(stack->GetRTPFBFormat(b.rtpfb, b.rtpfbLen) == 1);
  HOST_CHECK(stack->GetPSFBFormat(b.psfb, b.psfbLen) == 4);
  uint32_t sender = 0, media = 0;
  HOST_CHECK(stack->GetFBSSRCs(b.psfb, b.psfbLen, &sender, &media) == 0);
  HOST_CHECK(sender == 0x30u && media == 0x40u);
  const unsigned char* fci = nullptr;
  int fciLen = 0;
  HOST_CHECK(stack->GetFBControlInfo(b.rtpfb, b.rtpfbLen, &fci, &fciLen) == 0);
  HOST_CHECK(fci == b.rtpfb + 12 && fciLen == 4);
  DestroyTevRTCPStack(stack);
  // Clears the shared pointer so that a later run of this group returns early instead of using a
  // destroyed stack.
  stack = nullptr;
}

// The second factory's stack shares the interface: the same slots, with the
// RFC 3550 length field (words minus one).
void RtcpRfc3550Slots() {
  ITevRTCPStack* rfc = nullptr;
  CreateTevRTCPStackRfc3550(&rfc);
  HOST_CHECK(rfc != nullptr);
  if (rfc == nullptr) return;
  unsigned char rr[64];
  int len = sizeof(rr);
  HOST_CHECK(rfc->BuildRRPacket(0xBEEFu, blocks, 1, rr, &len) == 0);
  // 32 bytes are 8 words, so the length field holds 7, high byte first.
  HOST_CHECK(len == 32 && rr[1] == 201 && rr[2] == 0 && rr[3] == 7);
  HOST_CHECK(rfc->GetReportCount(rr, len) == 1 && rfc->GetSenderSSRC(rr, len) == 0xBEEFu);
  // Deletes through the interface, where the group above uses the destroy function.
  delete rfc;
}
