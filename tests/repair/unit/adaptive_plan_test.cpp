// The adaptive FEC loop: receiver reports read through the RTCP stack move
// the plan for the next blocks, with or without our loss runs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "adaptive_plan.h"
#include "feedback_reader.h"
#include "loss_runs.h"
#include "repair_stack.h"
#include "report_builder.h"

namespace tevrtp {
namespace repair {
namespace {

constexpr std::uint32_t kSender = 0x11, kReceiver = 0x22;

struct Loop {
  explicit Loop(const ChooserLimits& l) : plan(l) {}
  // A second of 25 frames of three packets each, then one report.
  void SecondThenReport(std::uint8_t fraction_lost, const std::vector<Bytes>& extra) {
    frames += 25;
    rtcp_report_block_t block{};
    block.ssrc = kSender;
    block.fraction_lost = fraction_lost;
    const Bytes rr = BuildReceptionReport(*stack, kReceiver, block, "rx", extra);
    std::vector<std::uint16_t> asked;
    ASSERT_TRUE(reader.Read(rr.data(), rr.size(), 0, 1088, asked));
    plan.AfterRtcp(reader.seen(), 40 * frames, 3 * frames);
  }
  std::unique_ptr<ITevRTCPStack> stack = MakeStack(0);
  FeedbackReader reader{*stack, kSender};
  AdaptivePlan plan;
  std::int64_t frames = 0;
};

ChooserLimits Limits() {
  ChooserLimits l;
  l.target = 0.005;
  l.packets_per_frame = 3;
  l.max_span = 5;
  return l;
}

TEST(AdaptivePlan, ReportsWithAndWithoutLossRunsMoveTheChoice) {
  // 20 % lost over the 75 packets of a second: 15 in 5 runs of 3.
  Loop ours(Limits());
  ours.SecondThenReport(51, {BuildLossRunsApp(*ours.stack, kReceiver, LossRuns{15, 5})});
  ASSERT_EQ(ours.plan.choices().size(), 2u);
  const FecChoice heard = ours.plan.choices().back();
  EXPECT_GT(heard.loss, 0.1);
  EXPECT_GT(heard.burst, 2.5);
  EXPECT_GT(heard.m, ours.plan.choices().front().m);
  // A standard receiver sends the fraction lost alone: it still counts.
  Loop standard(Limits());
  standard.SecondThenReport(51, {});
  ASSERT_EQ(standard.plan.choices().size(), 2u);
  EXPECT_GT(standard.plan.choices().back().loss, 0.1);
  EXPECT_GT(standard.plan.choices().back().m, standard.plan.choices().front().m);
  // Clean seconds bring the parity down again.
  for (int i = 0; i < 8; ++i) ours.SecondThenReport(0, {BuildLossRunsApp(*ours.stack, kReceiver, LossRuns{})});
  EXPECT_LT(ours.plan.choices().back().m, heard.m);
  EXPECT_LT(ours.plan.choices().back().loss, 0.05);
  EXPECT_EQ(ours.plan.current().at_ms, 40 * ours.frames);
}

// A compound packet without a new report block changes nothing.
TEST(AdaptivePlan, OnlyANewReportLeadsToAChoice) {
  Loop loop(Limits());
  const Bytes nack = BuildNackCompound(*loop.stack, kReceiver, kSender, {1, 2}, "rx");
  std::vector<std::uint16_t> asked;
  ASSERT_TRUE(loop.reader.Read(nack.data(), nack.size(), 0, 1088, asked));
  EXPECT_FALSE(loop.plan.AfterRtcp(loop.reader.seen(), 1000, 75));
  EXPECT_EQ(loop.plan.made(), 1);
}

}  // namespace
}  // namespace repair
}  // namespace tevrtp
