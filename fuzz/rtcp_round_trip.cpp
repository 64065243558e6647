/*
 * Checks that the RTCP builders and readers of a stack agree. RtcpRoundTrip picks a packet kind;
 * the function for it reads the fields from the input, builds through BuildWith and requires the
 * readers to return the same fields. A refused build is checked in BuildWith and ends the case
 * there. The order of reads from the input is the format of the seeds, with the capacity last, so
 * moving a read changes what stored inputs mean.
 */
#include "rtcp_round_trip.h"

#include <cstring>
#include <vector>

namespace tevrtp_fuzz {
namespace {

using Buffer = std::vector<unsigned char>;

// Builds with the capacity the input asks for; on success the packet must
// read back, on refusal the reported requirement must exceed that capacity
// and the buffer must be untouched.
struct Built {
  bool ok = false;
  Buffer bytes;
};

template <class BuildFn>
Built BuildWith(FuzzInput& in, BuildFn build) {
  // Small capacities provoke refusals, while the top of the range leaves room for the fullest
  // sender report, 28 + 31 * 24 = 772 bytes.
  int capacity = in.range(1, 1500);
  Buffer buf(static_cast<size_t>(capacity), 0xEE);
  int len = capacity;
  Built b;
  b.ok = build(buf.data(), &len) == 0;
  if (!b.ok) {
    // A builder that writes before it refuses would leave some byte other than the 0xEE fill.
    for (unsigned char c : buf) FUZZ_REQUIRE(c == 0xEE);
    // Equality passes too, so a refusal may leave len as it was.
    FUZZ_REQUIRE(len >= capacity);
    return b;
  }
  FUZZ_REQUIRE(len > 0 && len <= capacity && len % 4 == 0);
  // Cut to the reported length, because callers take the packet length from bytes.size().
  buf.resize(static_cast<size_t>(len));
  b.bytes = buf;
  return b;
}

rtcp_report_block_t ReadBlock(FuzzInput& in) {
  rtcp_report_block_t b{};
  b.ssrc = in.u32();
  b.fraction_lost = in.u8();
  // The wire field has 24 bits; a larger value could not read back equal.
  b.cumulative_lost = in.u32() & 0xFFFFFF;
  b.highest_seq = in.u32();
  b.jitter = in.u32();
  b.lsr = in.u32();
  b.dlsr = in.u32();
  return b;
}

bool SameBlock(const rtcp_report_block_t& a, const rtcp_report_block_t& b) {
  return a.ssrc == b.ssrc && a.fraction_lost == b.fraction_lost && a.cumulative_lost == b.cumulative_lost &&
         a.highest_seq == b.highest_seq && a.jitter == b.jitter && a.lsr == b.lsr && a.dlsr == b.dlsr;
}

void Reports(ITevRTCPStack* s, FuzzInput& in, bool sender) {
  uint32_t ssrc = in.u32();
  // Braces fix the order of the five reads from left to right. They happen for receiver reports
  // too, so both kinds share one input layout.
  rtcp_sender_info_t info{in.u32(), in.u32(), in.u32(), in.u32(), in.u32()};
  int count = in.range(0, 31);
  // The spare element keeps data() non-null when count is 0; 31 is the most the header's five-bit
  // count can hold.
  std::vector<rtcp_report_block_t> blocks(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) blocks[i] = ReadBlock(in);
  Built b = BuildWith(in, [&](unsigned char* buf, int* len) {
    return sender ? s->BuildSRPacket(ssrc, &info, blocks.data(), count, buf, len)
                  : s->BuildRRPacket(ssrc, blocks.data(), count, buf, len);
  });
  if (!b.ok) return;
  const unsigned char* p = b.bytes.data();
  int len = static_cast<int>(b.bytes.size());
  FUZZ_REQUIRE(s->IsValidPacket(p, len));
  FUZZ_REQUIRE(s->GetPacketType(p, len) == (sender ? 200 : 201));
  FUZZ_REQUIRE(s->GetSenderSSRC(p, len) == ssrc);
  FUZZ_REQUIRE(s->GetReportCount(p, len) == count);
  if (sender) {
    rtcp_sender_info_t back{};
    FUZZ_REQUIRE(s->GetSenderInfo(p, len, &back) == 0);
    FUZZ_REQUIRE(std::memcmp(&back, &info, sizeof info) == 0);
  }
  std::vector<rtcp_report_block_t> read(32);
  // Goes in as the room in read and comes back as the number of blocks; 32 is one more than a
  // packet can hold.
  int got = 32;
  FUZZ_REQUIRE(s->GetReportBlocks(p, len, read.data(), &got) == 0 && got == count);
  for (int i = 0; i < count; ++i) FUZZ_REQUIRE(SameBlock(read[i], blocks[i]));
}

void Bye(ITevRTCPStack* s, FuzzInput& in) {
  int count = in.range(0, 31);
  std::vector<uint32_t> ssrcs(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) ssrcs[i] = in.u32();
  Built b = BuildWith(in, [&](unsigned char* buf, int* len) {
    return s->BuildBYEPacket(ssrcs.data(), count, buf, len);
  });
  if (!b.ok) return;
  const unsigned char* p = b.bytes.data();
  int len = static_cast<int>(b.bytes.size());
  FUZZ_REQUIRE(s->GetPacketType(p, len) == 203 && s->GetBYECount(p, len) == count);
  std::vector<uint32_t> read(32);
  int got = 32;
  FUZZ_REQUIRE(s->GetBYESSRCs(p, len, read.data(), &got) == 0 && got == count);
  for (int i = 0; i < count; ++i) FUZZ_REQUIRE(read[i] == ssrcs[i]);
}

// Chunks of any type and text length: what is built must read back whole,
// in each form's way of ending an item list.
void Sdes(ITevRTCPStack* s, FuzzInput& in) {
  int count = in.range(0, 4);
  std::vector<rtcp_sdes_chunk_t> chunks(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    chunks[i].ssrc = in.u32();
    chunks[i].type = in.u8() % 4;  // 0 is the null item: a case of its own
    chunks[i].length = static_cast<uint8_t>(in.range(0, 255));
    for (int j = 0; j < chunks[i].length; ++j) chunks[i].text[j] = in.u8();
  }
  Built b = BuildWith(in, [&](unsigned char* buf, int* len) { return s->BuildSDESPacket(chunks.data(), count, buf, len); });
  if (!b.ok) return;
  const unsigned char* p = b.bytes.data();
  int len = static_cast<int>(b.bytes.size());
  FUZZ_REQUIRE(s->GetPacketType(p, len) == 202 && s->GetSDESCount(p, len) == count);
  // Room for 8 is more than the 4 chunks built at most, so a surplus chunk would show up in got.
  std::vector<rtcp_sdes_chunk_t> read(8);
  int got = 8;
  FUZZ_REQUIRE(s->GetSDESChunks(p, len, read.data(), &got) == 0 && got == count);
  for (int i = 0; i < count; ++i) {
    FUZZ_REQUIRE(read[i].ssrc == chunks[i].ssrc && read[i].type == chunks[i].type);
    FUZZ_REQUIRE(read[i].length == chunks[i].length &&
                 std::memcmp(read[i].text, chunks[i].text, chunks[i].length) == 0);
  }
}

// APP and the two feedback packets share one shape: 12 fixed bytes and a
// payload of whole words.
void AppOrFeedback(ITevRTCPStack* s, FuzzInput& in, int which) {
  uint32_t first = in.u32();
  uint32_t second = in.u32();
  // Travels in the five header bits that hold the count in reports, hence 0 to 31.
  uint8_t sub = in.u8() & 0x1F;
  Buffer payload(static_cast<size_t>(in.range(0, 64)) * 4);
  for (unsigned char& c : payload) c = in.u8();
  int n = static_cast<int>(payload.size());
  unsigned char name[4] = {static_cast<unsigned char>(second >> 24), static_cast<unsigned char>(second >> 16),
                           static_cast<unsigned char>(second >> 8), static_cast<unsigned char>(second)};
  // With no payload n is 0: the APP builder then gets a valid pointer and the feedback builders a
  // null one.
  const unsigned char* data = payload.empty() ? (which == 0 ? name : nullptr) : payload.data();
  Built b = BuildWith(in, [&](unsigned char* buf, int* len) {
    if (which == 0) return s->BuildAPPPacket(first, sub, name, data, n, buf, len);
    if (which == 1) return s->BuildRTPFBPacket(first, second, sub, data, n, buf, len);
    return s->BuildPSFBPacket(first, second, sub, data, n, buf, len);
  });
  if (!b.ok) return;
  const unsigned char* p = b.bytes.data();
  int len = static_cast<int>(b.bytes.size());
  FUZZ_REQUIRE(len == 12 + n && s->GetSenderSSRC(p, len) == first);
  const unsigned char* body = nullptr;
  // Starts at -1, which n can never equal, so a reader that reports success without setting it
  // fails the last check.
  int body_len = -1;
  if (which == 0) {
    unsigned char back[4];
    FUZZ_REQUIRE(s->GetAPPSubtype(p, len) == sub && s->GetAPPName(p, len, back) == 0);
    FUZZ_REQUIRE(std::memcmp(back, name, 4) == 0);
    FUZZ_REQUIRE(s->GetAPPData(p, len, &body, &body_len) == 0);
  } else {
    uint32_t sender = 0, media = 0;
    FUZZ_REQUIRE((which == 1 ? s->GetRTPFBFormat(p, len) : s->GetPSFBFormat(p, len)) == sub);
    FUZZ_REQUIRE(s->GetFBSSRCs(p, len, &sender, &media) == 0 && sender == first && media == second);
    FUZZ_REQUIRE(s->GetFBControlInfo(p, len, &body, &body_len) == 0);
  }
  // The memcmp is skipped for n = 0, when payload.data() and body may be null.
  FUZZ_REQUIRE(body_len == n && (n == 0 || std::memcmp(body, payload.data(), static_cast<size_t>(n)) == 0));
}

}  // namespace

void RtcpRoundTrip(ITevRTCPStack* stack, FuzzInput& in) {
  switch (in.u8() % 7) {
    case 0: Reports(stack, in, true); break;
    case 1: Reports(stack, in, false); break;
    case 2: Bye(stack, in); break;
    case 6: Sdes(stack, in); break;
    // Cases 3, 4 and 5 come here, and one more byte picks the kind: input bytes 4, 2 give which =
    // 2, a PSFB packet.
    default: AppOrFeedback(stack, in, in.u8() % 3); break;
  }
}

}  // namespace tevrtp_fuzz
