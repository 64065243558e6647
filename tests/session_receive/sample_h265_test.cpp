// The bundled H.265 sample (data/sample.h265, scripts/make-sample.sh)
// through a pair of H.265 sessions: access unit by access unit at MTU
// 1200, each block of 10 media packets protected by 4 RS packets, and
// three of every ten packets lost: every NAL unit of the sample must come
// back once and byte-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "annexb_units.h"
#include "framed_packets.h"
#include "h265_test_streams.h"
#include "receive_test_util.h"
#include "rtp_rs_packet.h"

namespace rx_test {
namespace {

TEST(BundledH265Sample, EveryUnitComesBackThroughRsRepair) {
#ifdef _WIN32
  GTEST_SKIP() << "the sample's path is the build host's";
#endif
  const std::vector<Bytes> stream = tevrtp_test::SplitAnnexB(tevrtp_test::ReadFileBytes(TEVRTP_SAMPLE_H265));
  const std::vector<std::vector<Bytes>> aus = AccessUnits(stream);
  // 4 s at 25 frames a second.
  ASSERT_EQ(aus.size(), 100u);
  ITevRTPSession* sender = H265Session(nullptr);
  RecordingSink sink;
  ITevRTPSession* receiver = H265Session(&sink);
  const std::vector<Bytes> media = PacketizeAccessUnits(sender, aus, 1200);
  ASSERT_GT(media.size(), 400u);
  ASSERT_TRUE(FeedWithRsBlocks(*sender, *receiver, media, 10, 4, {2, 5, 7}));
  std::vector<Bytes> got;
  for (const Delivered& d : sink.got) {
    EXPECT_EQ(d.type, packet_type_complete);
    got.emplace_back(d.payload.begin() + std::min<std::size_t>(4, d.payload.size()), d.payload.end());
  }
  std::vector<Bytes> want = stream;
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  DestroyTevRTPSession(sender);
  DestroyTevRTPSession(receiver);
}

}  // namespace
}  // namespace rx_test
