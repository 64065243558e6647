// The rs:auto loop over a real session: receiver reports read through the
// RTCP stack move the sender's next blocks, with or without our loss runs.
#include <gtest/gtest.h>

#include <memory>

#include "adaptive_fec.h"
#include "rtcp_exchange.h"
#include "tev_rtcp_stack.h"
#include "tev_rtp_session.h"

namespace hostkit {
namespace {

constexpr uint32_t kSender = 0x11, kReceiver = 0x22;

struct Loop {
  Loop() {
    ITevRTPSession* s = nullptr;
    CreateTevRTPSession(&s, nullptr, kSender, 2);
    session.reset(s);
    ITevRTCPStack* r = nullptr;
    CreateTevRTCPStack(&r);
    stack.reset(r);
    sender = std::make_unique<MediaSender>(s, 1200, FecScheme{});
    reader = std::make_unique<FeedbackReader>(r, kSender);
  }
  // A second of frames of three packets each, then one report.
  void SecondThenReport(uint8_t fraction_lost, const std::vector<Bytes>& extra) {
    std::vector<Bytes> nals = {Bytes(3000, 0x41)};
    std::string error;
    for (int f = 0; f < 25; ++f) {
      std::vector<Datagram> out;
      ASSERT_TRUE(sender->SendAccessUnit(nals, AccessUnit{0, 1}, 3600u * static_cast<uint32_t>(frames), out,
                                         nullptr, error, 40000 * frames))
          << error;
      frames += 1;
    }
    ReportFigures figures;
    figures.fraction_lost = fraction_lost;
    const Bytes rr = BuildReceiverReport(stack.get(), kReceiver, kSender, figures, "rx", extra);
    ASSERT_TRUE(reader->Read(rr.data(), rr.size()));
    fec->AfterRtcp(*reader, 40 * frames, *sender);
  }
  struct SessionDeleter {
    void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
  };
  struct StackDeleter {
    void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
  };
  std::unique_ptr<ITevRTPSession, SessionDeleter> session;
  std::unique_ptr<ITevRTCPStack, StackDeleter> stack;
  std::unique_ptr<MediaSender> sender;
  std::unique_ptr<FeedbackReader> reader;
  std::unique_ptr<AdaptiveFec> fec;
  int64_t frames = 0;
};

ChooserLimits Limits() {
  ChooserLimits l;
  l.target = 0.005;
  l.packets_per_frame = 3;
  l.max_span = 5;
  return l;
}

TEST(AdaptiveFec, ReportsWithAndWithoutLossRunsMoveTheChoice) {
  // 20 % lost over the 75 packets of a second: 15 in 5 runs of 3.
  Loop ours;
  ours.fec = std::make_unique<AdaptiveFec>(Limits());
  ours.fec->Start(*ours.sender);
  ours.SecondThenReport(51, {BuildLossRunsApp(ours.stack.get(), kReceiver, LossRuns{15, 5})});
  ASSERT_EQ(ours.fec->choices().size(), 2u);
  const FecChoice heard = ours.fec->choices().back();
  EXPECT_GT(heard.loss, 0.1);
  EXPECT_GT(heard.burst, 2.5);
  EXPECT_GT(heard.m, ours.fec->choices().front().m);
  // A standard receiver sends the fraction lost alone: it still counts.
  Loop standard;
  standard.fec = std::make_unique<AdaptiveFec>(Limits());
  standard.fec->Start(*standard.sender);
  standard.SecondThenReport(51, {});
  ASSERT_EQ(standard.fec->choices().size(), 2u);
  EXPECT_GT(standard.fec->choices().back().loss, 0.1);
  EXPECT_GT(standard.fec->choices().back().m, standard.fec->choices().front().m);
  // Clean seconds bring the parity down again.
  for (int i = 0; i < 8; ++i) ours.SecondThenReport(0, {BuildLossRunsApp(ours.stack.get(), kReceiver, LossRuns{})});
  EXPECT_LT(ours.fec->choices().back().m, heard.m);
  EXPECT_LT(ours.fec->choices().back().loss, 0.05);
}

}  // namespace
}  // namespace hostkit
