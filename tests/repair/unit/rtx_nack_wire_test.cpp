// Retransmission on the wire: RFC 4588 RTX packets and RFC 4585 generic
// NACK entries.
#include <gtest/gtest.h>

#include <vector>

#include "nack_fci.h"
#include "repair_caps.h"
#include "rtx_packet.h"

namespace tevrtp {
namespace repair {
namespace {

// V=2, X=1, CC=1, M=1, PT 98, seq 0x1234, ts 0x01020304, SSRC 0xAABBCCDD,
// CSRC 0x11223344, extension profile 0xBEDE with one word, payload 3 bytes.
const Bytes kOriginal = {0x91, 0xE2, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD,
                         0x11, 0x22, 0x33, 0x44, 0xBE, 0xDE, 0x00, 0x01, 0x10, 0x7F, 0x00, 0x00,
                         0x65, 0x88, 0x99};
// RFC 4588 section 4: the same header with PT 99, the RTX sequence number
// 0x0007 and SSRC 0x0000BEEF, marker and timestamp kept; then the OSN
// 0x1234 and the original payload.
const Bytes kRtx = {0x91, 0xE3, 0x00, 0x07, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0xBE, 0xEF,
                    0x11, 0x22, 0x33, 0x44, 0xBE, 0xDE, 0x00, 0x01, 0x10, 0x7F, 0x00, 0x00,
                    0x12, 0x34, 0x65, 0x88, 0x99};

TEST(RtxPacket, OriginalSequenceNumberFirstThenThePayload) {
  EXPECT_EQ(BuildRtxPacket(kOriginal, RtxStamp{99, 7, 0xBEEF}), kRtx);
  Bytes back;
  ASSERT_TRUE(UnwrapRtxPacket(kRtx.data(), kRtx.size(), 98, 0xAABBCCDD, back));
  EXPECT_EQ(back, kOriginal);
  uint16_t osn = 0;
  ASSERT_TRUE(RtxOriginalSeq(kRtx.data(), kRtx.size(), osn));
  EXPECT_EQ(osn, 0x1234);
}

TEST(RtxPacket, RefusesWhatCannotHoldAHeaderAndAnOsn) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"short fixed header", Bytes(kRtx.begin(), kRtx.begin() + 11)},
      {"CSRC list cut", Bytes(kRtx.begin(), kRtx.begin() + 14)},
      {"extension header cut", Bytes(kRtx.begin(), kRtx.begin() + 18)},
      {"extension body cut", Bytes(kRtx.begin(), kRtx.begin() + 22)},
      {"no OSN", Bytes(kRtx.begin(), kRtx.begin() + 24)},
      {"half an OSN", Bytes(kRtx.begin(), kRtx.begin() + 25)},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_FALSE(UnwrapRtxPacket(c.bytes.data(), c.bytes.size(), 98, 1, out)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  // An original without a whole header gives no RTX packet.
  EXPECT_TRUE(BuildRtxPacket(Bytes(kOriginal.begin(), kOriginal.begin() + 22), RtxStamp{99, 1, 1}).empty());
  // The shortest RTX packet: a bare header and the OSN; its payload is empty.
  Bytes out;
  const Bytes bare = {0x80, 99, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xAB, 0xCD};
  ASSERT_TRUE(UnwrapRtxPacket(bare.data(), bare.size(), 98, 5, out));
  EXPECT_EQ(out, (Bytes{0x80, 98, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 5}));
}

TEST(GenericNack, PidAndBitmaskAcrossTheWrap) {
  // RFC 4585 6.2.1: 65534 with 65535 (bit 0), 0 (bit 1) and 5 (bit 6);
  // 40 on its own.
  const Bytes fci = PackGenericNack({40, 0, 65535, 5, 65534, 0});
  EXPECT_EQ(fci, (Bytes{0xFF, 0xFE, 0x00, 0x43, 0x00, 0x28, 0x00, 0x00}));
  EXPECT_EQ(UnpackGenericNack(fci.data(), fci.size(), 1088), (std::vector<uint16_t>{65534, 65535, 0, 5, 40}));
  EXPECT_TRUE(UnpackGenericNack(fci.data(), 3, 1088).empty()) << "a partial entry is no entry";
  std::vector<uint16_t> many;
  for (uint16_t s = 0; s < 4000; s += 20) many.push_back(s);
  EXPECT_EQ(PackGenericNack(many).size(), kMaxNackEntries * 4) << "capped";
  // Reading is bounded too: every number of a full entry, up to the limit.
  const Bytes full = {0x00, 0x0A, 0xFF, 0xFF};
  EXPECT_EQ(UnpackGenericNack(full.data(), full.size(), 1088).size(), 17u);
  EXPECT_EQ(UnpackGenericNack(full.data(), full.size(), 5), (std::vector<uint16_t>{10, 11, 12, 13, 14}));
}

}  // namespace
}  // namespace repair
}  // namespace tevrtp
