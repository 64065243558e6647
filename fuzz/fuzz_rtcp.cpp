// Fuzzes the RTCP parser: every accessor of ITevRTCPStack on arbitrary bytes,
// with the whole input and with shorter lengths, and SplitCompoundPacket with
// a sink that runs every accessor again on each packet it is handed. Every
// input goes through the stacks of both wire forms.
//
// Input: [length cut:2] [capacity] [bytes ...]. The bytes sit in an exactly
// sized heap block, so any read at or past len is caught by AddressSanitizer.
// With the top bit of the first byte set the input instead describes packets
// to build and read back (rtcp_round_trip.h).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "rtcp_round_trip.h"
#include "tev_rtcp_stack.h"

namespace {

using tevrtp_fuzz::FuzzInput;
using tevrtp_fuzz::TouchBytes;

struct Stacks {
  ITevRTCPStack* documented = nullptr;
  ITevRTCPStack* rfc3550 = nullptr;
};

const Stacks& BothStacks() {
  static const Stacks stacks = [] {
    Stacks s;
    CreateTevRTCPStack(&s.documented);
    CreateTevRTCPStackRfc3550(&s.rfc3550);
    return s;
  }();
  return stacks;
}

// A returned view must lie inside [buf, buf + len).
void CheckView(const unsigned char* buf, int len, const unsigned char* p, int n) {
  FUZZ_REQUIRE(n >= 0 && p >= buf && p + n <= buf + len);
  TouchBytes(p, static_cast<size_t>(n));
}

void CheckCountedReaders(ITevRTCPStack* s, const unsigned char* buf, int len, int cap) {
  std::vector<rtcp_report_block_t> blocks(static_cast<size_t>(cap) + 1);
  int count = cap;
  if (s->GetReportBlocks(buf, len, blocks.data(), &count) == 0) {
    FUZZ_REQUIRE(count >= 0 && count <= cap && (count == 0 || 8 + 24 * count <= len));
  }
  std::vector<rtcp_sdes_chunk_t> chunks(static_cast<size_t>(cap) + 1);
  count = cap;
  if (s->GetSDESChunks(buf, len, chunks.data(), &count) == 0) {
    FUZZ_REQUIRE(count >= 0 && count <= cap);
    for (int i = 0; i < count; ++i) TouchBytes(chunks[i].text, chunks[i].length);
  }
  std::vector<uint32_t> ssrcs(static_cast<size_t>(cap) + 1);
  count = cap;
  if (s->GetBYESSRCs(buf, len, ssrcs.data(), &count) == 0) {
    FUZZ_REQUIRE(count >= 0 && count <= cap && (count == 0 || 4 + 4 * count <= len));
  }
}

void CheckViews(ITevRTCPStack* s, const unsigned char* buf, int len) {
  const unsigned char* view = nullptr;
  int n = -1;
  if (s->GetReportExtension(buf, len, &view, &n) == 0) CheckView(buf, len, view, n);
  view = nullptr;
  n = -1;
  if (s->GetAPPData(buf, len, &view, &n) == 0) CheckView(buf, len, view, n);
  view = nullptr;
  n = -1;
  if (s->GetFBControlInfo(buf, len, &view, &n) == 0) CheckView(buf, len, view, n);
}

// Every parsing accessor on one (buf, len); cap bounds the counted readers.
void ParseAll(ITevRTCPStack* s, const unsigned char* buf, int len, int cap) {
  bool valid = s->IsValidPacket(buf, len);
  uint8_t type = s->GetPacketType(buf, len);
  FUZZ_REQUIRE(valid ? (type >= 200 && type <= 206) : type == 0);
  s->GetSenderSSRC(buf, len);
  s->GetReportCount(buf, len);
  s->GetSDESCount(buf, len);
  s->GetBYECount(buf, len);
  s->GetAPPSubtype(buf, len);
  s->GetRTPFBFormat(buf, len);
  s->GetPSFBFormat(buf, len);
  rtcp_sender_info_t info;
  s->GetSenderInfo(buf, len, &info);
  unsigned char name[4];
  s->GetAPPName(buf, len, name);
  uint32_t sender = 0;
  uint32_t media = 0;
  s->GetFBSSRCs(buf, len, &sender, &media);
  CheckCountedReaders(s, buf, len, cap);
  CheckViews(s, buf, len);
}

class CheckingSink : public ITevRTCPPacketSink {
 public:
  CheckingSink(ITevRTCPStack* s, const unsigned char* buf, int len, int cap)
      : s_(s), buf_(buf), len_(len), cap_(cap) {}
  int OnRTCPPacket(const unsigned char* packet, int len) override {
    CheckView(buf_, len_, packet, len);
    ParseAll(s_, packet, len, cap_);
    return 0;
  }

 private:
  ITevRTCPStack* s_;
  const unsigned char* buf_;
  int len_;
  int cap_;
};

void ParseInput(ITevRTCPStack* s, const std::vector<uint8_t>& bytes, uint16_t cut, int cap) {
  if (bytes.empty()) {
    ParseAll(s, nullptr, 0, cap);
    return;
  }
  int len = static_cast<int>(bytes.size());
  const unsigned char* buf = bytes.data();
  ParseAll(s, buf, len, cap);
  // A shorter length over the same bytes: the parser must stop at len, not at
  // the end of the block.
  int shorter = cut % (len + 1);
  std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + shorter);
  ParseAll(s, prefix.empty() ? nullptr : prefix.data(), shorter, cap);
  CheckingSink sink(s, buf, len, cap);
  s->SplitCompoundPacket(&sink, buf, len);
  if (shorter > 0) {
    CheckingSink prefix_sink(s, prefix.data(), shorter, cap);
    s->SplitCompoundPacket(&prefix_sink, prefix.data(), shorter);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Stacks& stacks = BothStacks();
  FuzzInput in(data, size);
  if (size > 0 && (data[0] & 0x80) != 0) {
    in.u8();
    FuzzInput same = in;  // both forms build from the same fields
    tevrtp_fuzz::RtcpRoundTrip(stacks.documented, in);
    tevrtp_fuzz::RtcpRoundTrip(stacks.rfc3550, same);
    return 0;
  }
  uint16_t cut = in.u16();
  int cap = in.range(0, 40);
  std::vector<uint8_t> bytes = in.rest();
  ParseInput(stacks.documented, bytes, cut, cap);
  ParseInput(stacks.rfc3550, bytes, cut, cap);
  return 0;
}
