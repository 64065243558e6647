// The receiver's RTCP built through the stack and the sender's reading of
// it: NACKs about its own source, loss runs, the round trip from an echoed
// SR, in both wire forms; and the send history's bounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feedback_reader.h"
#include "loss_runs.h"
#include "repair_stack.h"
#include "report_builder.h"
#include "send_history.h"
#include "sr_echo.h"
#include "tev_repair.h"

namespace tevrtp {
namespace repair {
namespace {

// The CNAME of a compound packet's SDES.
struct CnameFinder : ITevRTCPPacketSink {
  explicit CnameFinder(ITevRTCPStack& s) : stack(s) {}
  ITevRTCPStack& stack;
  std::string cname;
  int OnRTCPPacket(const unsigned char* p, int len) override {
    rtcp_sdes_chunk_t chunks[2];
    int n = 2;
    if (stack.GetPacketType(p, len) == 202 && stack.GetSDESChunks(p, len, chunks, &n) == 0 && n > 0) {
      cname.assign(reinterpret_cast<const char*>(chunks[0].text), chunks[0].length);
    }
    return 0;
  }
};

class FeedbackTest : public ::testing::TestWithParam<int> {
 protected:
  std::unique_ptr<ITevRTCPStack> stack_ = MakeStack(static_cast<std::uint8_t>(GetParam()));
};

TEST_P(FeedbackTest, NacksTravelInACompoundAndReachTheSenderOfThatSource) {
  const Bytes nack = BuildNackCompound(*stack_, 0x22, 0x11, {7, 9, 30}, "rx");
  ASSERT_FALSE(nack.empty());
  FeedbackReader sender(*stack_, 0x11);
  std::vector<std::uint16_t> asked;
  ASSERT_TRUE(sender.Read(nack.data(), nack.size(), 0, 1088, asked));
  EXPECT_EQ(asked, (std::vector<std::uint16_t>{7, 9, 30}));
  EXPECT_EQ(sender.nacks_received(), 1);
  CnameFinder cname(*stack_);
  ASSERT_EQ(stack_->SplitCompoundPacket(&cname, nack.data(), static_cast<int>(nack.size())), 0);
  EXPECT_EQ(cname.cname, "rx");
  FeedbackReader other(*stack_, 0x99);
  std::vector<std::uint16_t> none;
  ASSERT_TRUE(other.Read(nack.data(), nack.size(), 0, 1088, none));
  EXPECT_TRUE(none.empty()) << "a NACK about another source";
  EXPECT_TRUE(BuildNackCompound(*stack_, 0x22, 0x11, {}, "rx").empty());
  // What one read takes is bounded; the rest is counted, not kept.
  std::vector<std::uint16_t> two;
  ASSERT_TRUE(sender.Read(nack.data(), nack.size(), 0, 2, two));
  EXPECT_EQ(two, (std::vector<std::uint16_t>{7, 9}));
  EXPECT_EQ(sender.nacked_dropped(), 1);

  rtcp_report_block_t block{};
  block.ssrc = 0x11;
  const Bytes rr = BuildReceptionReport(*stack_, 0x22, block, "rx", {BuildLossRunsApp(*stack_, 0x22, LossRuns{12, 4})});
  ASSERT_TRUE(sender.Read(rr.data(), rr.size(), 0, 1088, asked));
  ASSERT_TRUE(sender.seen().has_loss_runs);
  EXPECT_EQ(sender.seen().loss_runs.lost, 12u);
  EXPECT_EQ(sender.seen().loss_runs.runs, 4u);
  EXPECT_EQ(sender.seen().reports, 1);
}

// 2023-08-01 in NTP seconds, and half a second.
constexpr std::uint64_t kSrNtp = (std::uint64_t{3899894400} << 32) | 0x80000000u;

TEST_P(FeedbackTest, RoundTripFromTheEchoedSenderReport) {
  rtcp_sender_info_t info{static_cast<std::uint32_t>(kSrNtp >> 32), static_cast<std::uint32_t>(kSrNtp), 9000, 10, 12000};
  const rtcp_report_block_t none{};
  unsigned char sr[64];
  int sr_len = sizeof(sr);
  ASSERT_EQ(stack_->BuildSRPacket(0x11, &info, &none, 0, sr, &sr_len), 0);
  // The receiver's clock has nothing to do with the sender's: only its own
  // interval (DLSR) goes into the report, so any offset cancels.
  SrEcho echo;
  ASSERT_EQ(echo.Read(*stack_, sr, static_cast<std::size_t>(sr_len), 7000000), 0);
  rtcp_report_block_t block{};
  block.ssrc = 0x11;
  block.fraction_lost = 64;
  block.cumulative_lost = 3;
  block.jitter = 12;
  echo.Fill(7000000 + 250000, block);
  EXPECT_EQ(block.lsr, static_cast<std::uint32_t>(kSrNtp >> 16));
  EXPECT_EQ(block.dlsr, 65536u / 4);
  const Bytes rr = BuildReceptionReport(*stack_, 0x22, block, "receiver@test", {});
  FeedbackReader reader(*stack_, 0x11);
  std::vector<std::uint16_t> asked;
  // Back at the sender 0.3 s after its SR: 0.05 s of that were the way there and back.
  const std::uint64_t quarter = std::uint64_t{1} << 30;
  ASSERT_TRUE(reader.Read(rr.data(), rr.size(), kSrNtp + quarter + quarter / 5, 1088, asked));
  EXPECT_NEAR(static_cast<double>(reader.seen().round_trip_us), 50000.0, 50.0);
  EXPECT_DOUBLE_EQ(reader.seen().fraction_lost, 0.25);
  EXPECT_EQ(reader.seen().cumulative_lost, 3);
  EXPECT_EQ(reader.seen().jitter, 12u);
  // Before any SR the block carries LSR 0, and no round trip is claimed.
  SrEcho fresh;
  rtcp_report_block_t plain{};
  fresh.Fill(1000, plain);
  EXPECT_EQ(plain.lsr, 0u);
  EXPECT_EQ(plain.dlsr, 0u);
}

TEST_P(FeedbackTest, TheOtherFormIsNotRead) {
  const int other = GetParam() == TEV_REPAIR_RTCP_DOCUMENTED ? TEV_REPAIR_RTCP_RFC3550 : TEV_REPAIR_RTCP_DOCUMENTED;
  std::unique_ptr<ITevRTCPStack> theirs = MakeStack(static_cast<std::uint8_t>(other));
  rtcp_report_block_t block{};
  block.ssrc = 0x11;
  const Bytes rr = BuildReceptionReport(*theirs, 0x22, block, "r", {});
  FeedbackReader reader(*stack_, 0x11);
  std::vector<std::uint16_t> asked;
  EXPECT_FALSE(reader.Read(rr.data(), rr.size(), 0, 1088, asked));
  EXPECT_EQ(reader.seen().reports, 0);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FeedbackTest, ::testing::Values(TEV_REPAIR_RTCP_DOCUMENTED, TEV_REPAIR_RTCP_RFC3550),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param == TEV_REPAIR_RTCP_DOCUMENTED ? "documented" : "rfc3550");
                         });

Bytes Media(std::uint16_t seq) {
  return Bytes{0x80, 98, static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq), 0, 0, 0, 1, 0, 0, 0, 9, 0x41};
}

TEST(SendHistory, BoundedByCountAndAge) {
  SendHistory h(4, 1000);
  for (std::uint16_t s = 65530; s != 4; ++s) {
    const Bytes p = Media(s);
    h.Remember(p.data(), p.size(), s, 10);
  }
  EXPECT_EQ(h.size(), 4u);
  EXPECT_EQ(h.held_bytes(), 4u * 13);
  EXPECT_EQ(h.Find(65533, 20), nullptr) << "given way to newer packets";
  SendHistory::Entry* e = h.Find(1, 20);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->packet, Media(1));
  EXPECT_EQ(h.Find(2, 1011), nullptr) << "older than any deadline";
  EXPECT_EQ(h.size(), 0u);
  EXPECT_EQ(h.held_bytes(), 0u);
}

}  // namespace
}  // namespace repair
}  // namespace tevrtp
