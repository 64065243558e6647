// Reception reports from the receiving object, as the sending object and
// the RTCP stack read them: the RFC 3550 block, the loss-run APP, the
// round trip from LSR/DLSR, and the FEC plans that follow from them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "repair_test_host.h"
#include "tev_rtcp_stack.h"

namespace repair_test {
namespace {

struct StackDeleter {
  void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
};
using StackPtr = std::unique_ptr<ITevRTCPStack, StackDeleter>;

StackPtr MakeStack(int form) {
  ITevRTCPStack* s = nullptr;
  if (form == TEV_REPAIR_RTCP_RFC3550) {
    CreateTevRTCPStackRfc3550(&s);
  } else {
    CreateTevRTCPStack(&s);
  }
  return StackPtr(s);
}

// Packet types of a compound packet, and its first report block.
struct Parts : ITevRTCPPacketSink {
  ITevRTCPStack* stack = nullptr;
  std::vector<int> types;
  rtcp_report_block_t block{};
  int blocks = 0;
  unsigned char app_data[8] = {};
  int OnRTCPPacket(const unsigned char* p, int len) override {
    types.push_back(stack->GetPacketType(p, len));
    rtcp_report_block_t b[4];
    int n = 4;
    if (types.back() == 201 && stack->GetReportBlocks(p, len, b, &n) == 0 && n > 0) {
      block = b[0];
      blocks = n;
    }
    const unsigned char* data = nullptr;
    int data_len = 0;
    if (types.back() == 204 && stack->GetAPPData(p, len, &data, &data_len) == 0 && data_len == 8) {
      std::copy(data, data + 8, app_data);
    }
    return 0;
  }
};

// 100 media packets with two runs lost (3, then 2): the report says 5 of
// 100 (fraction 12/256), the extended highest number, and the runs.
TEST(RepairReports, TheReportCarriesTheIntervalsLossAndItsRuns) {
  for (int form : {TEV_REPAIR_RTCP_DOCUMENTED, TEV_REPAIR_RTCP_RFC3550}) {
    tev_repair_receiver_config_t c = ReceiverConfig();
    c.rtcp_form = static_cast<uint8_t>(form);
    c.nack = 0;
    ReceiverPtr r = MakeReceiver(c);
    Bytes scratch(2048);
    for (int i = 0; i < 100; ++i) {
      if ((i >= 20 && i < 23) || (i >= 60 && i < 62)) continue;
      const Bytes p = MediaPacket(static_cast<uint16_t>(65500 + i), static_cast<uint32_t>(i / 4 * 3600));
      int n = static_cast<int>(scratch.size());
      ASSERT_EQ(r->OnReceivedPacket(p.data(), static_cast<int>(p.size()), i * 1000, scratch.data(), &n), 0);
    }
    Bytes report(TEV_REPAIR_RTCP_CAPACITY);
    int len = static_cast<int>(report.size());
    ASSERT_EQ(r->BuildReport(100000, report.data(), &len), 1) << form;
    StackPtr stack = MakeStack(form);
    Parts parts;
    parts.stack = stack.get();
    ASSERT_EQ(stack->SplitCompoundPacket(&parts, report.data(), len), 0) << form;
    EXPECT_EQ(parts.types, (std::vector<int>{201, 202, 204})) << form;
    ASSERT_EQ(parts.blocks, 1);
    EXPECT_EQ(parts.block.ssrc, kMediaSsrc);
    EXPECT_EQ(parts.block.fraction_lost, 5u * 256 / 100);
    EXPECT_EQ(parts.block.cumulative_lost, 5u);
    EXPECT_EQ(parts.block.highest_seq, (1u << 16) + static_cast<uint16_t>(65500 + 99));
    EXPECT_EQ(parts.app_data[3], 5) << "lost";
    EXPECT_EQ(parts.app_data[7], 2) << "runs";
    // The interval closed: a second report at once counts nothing new.
    len = static_cast<int>(report.size());
    ASSERT_EQ(r->BuildReport(100001, report.data(), &len), 1);
    Parts again;
    again.stack = stack.get();
    stack->SplitCompoundPacket(&again, report.data(), len);
    EXPECT_EQ(again.block.fraction_lost, 0u);
    EXPECT_EQ(again.block.cumulative_lost, 5u);
    EXPECT_EQ(again.app_data[3], 0);
    const tev_repair_receiver_counters_t k = Counters(*r);
    EXPECT_EQ(k.reports_sent, 2);
    EXPECT_EQ(k.expected, 100);
    EXPECT_EQ(k.lost, 5);
  }
}

// SR out at NTP T, echoed 50 ms later, back at T + 120 ms: 70 ms.
TEST(RepairReports, TheRoundTripComesFromTheEchoedSenderReport) {
  StackPtr stack = MakeStack(TEV_REPAIR_RTCP_DOCUMENTED);
  SenderPtr s = MakeSender(SenderConfig());
  ReceiverPtr r = MakeReceiver(ReceiverConfig());
  const uint64_t t = (uint64_t{3900000000u} << 32) | 0x40000000u;  // a quarter second past
  const Bytes p = MediaPacket(1, 0);
  ASSERT_EQ(s->OnSentPacket(p.data(), static_cast<int>(p.size()), 0), 0);
  unsigned char sr[TEV_REPAIR_RTCP_CAPACITY];
  int sr_len = 100;
  EXPECT_EQ(s->BuildSenderReport(0, t, 9000, sr, &sr_len), -1);
  EXPECT_EQ(sr_len, TEV_REPAIR_RTCP_CAPACITY);
  ASSERT_EQ(s->BuildSenderReport(0, t, 9000, sr, &sr_len), 1);
  rtcp_sender_info_t info{};
  ASSERT_EQ(stack->GetSenderInfo(sr, sr_len, &info), 0);
  EXPECT_EQ(info.ntp_msw, static_cast<uint32_t>(t >> 32));
  EXPECT_EQ(info.ntp_lsw, static_cast<uint32_t>(t));
  EXPECT_EQ(info.rtp_timestamp, 9000u);
  EXPECT_EQ(info.packet_count, 1u);
  EXPECT_EQ(info.octet_count, 100u) << "payload octets, headers aside";
  Bytes scratch(2048);
  int n = static_cast<int>(scratch.size());
  r->OnReceivedPacket(p.data(), static_cast<int>(p.size()), 1000000, scratch.data(), &n);
  EXPECT_EQ(r->OnReceivedRtcp(sr, sr_len, 1000000), 0);
  EXPECT_EQ(r->OnReceivedRtcp(p.data(), static_cast<int>(p.size()), 1000000), -1) << "not RTCP";
  Bytes report(TEV_REPAIR_RTCP_CAPACITY);
  int len = static_cast<int>(report.size());
  ASSERT_EQ(r->BuildReport(1050000, report.data(), &len), 1);
  Parts parts;
  parts.stack = stack.get();
  ASSERT_EQ(stack->SplitCompoundPacket(&parts, report.data(), len), 0);
  EXPECT_EQ(parts.block.lsr, static_cast<uint32_t>(t >> 16)) << "the SR's middle 32 bits";
  EXPECT_EQ(parts.block.dlsr, 50u * 65536 / 1000) << "held 50 ms";
  EXPECT_EQ(Counters(*s).round_trip_us, -1);
  const uint64_t back = t + (uint64_t{120} << 32) / 1000;
  ASSERT_EQ(s->OnReceivedRtcp(report.data(), len, 0, back), 0);
  const tev_repair_sender_counters_t k = Counters(*s);
  EXPECT_EQ(k.reports_received, 1);
  EXPECT_NEAR(k.round_trip_us, 70000, 100);
}

// Six reports of a clean channel or of a bursty lossy one (12 % in runs of
// 3), with and without NACK. The plan follows the estimate it reports; the
// lossy channel asks for more parity than the clean one, and with resends
// answering the losses a clean channel needs none.
tev_fec_plan_t PlanAfterReports(bool nack, bool lossy, ITevRepairSender** keep = nullptr) {
  tev_repair_sender_config_t sc = SenderConfig();
  sc.nack = nack;
  sc.adaptive_fec = 1;
  sc.max_span_frames = 5;
  sc.packets_per_frame_milli = 10000;
  SenderPtr s = MakeSender(sc);
  tev_repair_receiver_config_t rc = ReceiverConfig();
  rc.nack = 0;
  ReceiverPtr r = MakeReceiver(rc);
  Bytes scratch(2048), report(TEV_REPAIR_RTCP_CAPACITY);
  uint16_t seq = 0;
  for (int second = 1; second <= 6; ++second) {
    for (int i = 0; i < 250; ++i, ++seq) {
      const Bytes p = MediaPacket(seq, seq / 10 * 3600u);
      const int64_t now = (second - 1) * 1000000 + i * 4000;
      s->OnSentPacket(p.data(), static_cast<int>(p.size()), now);
      if (lossy && seq % 25 < 3) continue;
      int n = static_cast<int>(scratch.size());
      r->OnReceivedPacket(p.data(), static_cast<int>(p.size()), now + 20000, scratch.data(), &n);
    }
    int len = static_cast<int>(report.size());
    EXPECT_EQ(r->BuildReport(second * 1000000, report.data(), &len), 1);
    EXPECT_EQ(s->OnReceivedRtcp(report.data(), len, second * 1000000 + 20000, 0), 0);
  }
  tev_fec_plan_t plan{};
  plan.size = sizeof(plan);
  EXPECT_EQ(s->GetFecPlan(&plan), 0);
  if (keep != nullptr) *keep = s.release();
  return plan;
}

TEST(RepairReports, FecPlansFollowTheReports) {
  const tev_fec_plan_t clean = PlanAfterReports(false, false);
  const tev_fec_plan_t lossy = PlanAfterReports(false, true);
  const tev_fec_plan_t clean_nack = PlanAfterReports(true, false);
  EXPECT_GT(lossy.m * clean.k, clean.m * lossy.k) << "more parity per media packet on the lossy channel";
  EXPECT_NEAR(lossy.loss_ppm, 120000, 30000);
  EXPECT_NEAR(lossy.burst_milli, 3000, 500);
  EXPECT_LT(clean.loss_ppm, 5000u);
  EXPECT_EQ(clean_nack.m, 0) << "resends answer what a clean channel loses";
  EXPECT_EQ(lossy.chosen_at_us, 6020000);
}

TEST(RepairReports, EveryPlanCanBeReadBack) {
  ITevRepairSender* raw = nullptr;
  PlanAfterReports(false, true, &raw);
  SenderPtr s(raw);
  const tev_repair_sender_counters_t c = Counters(*s);
  EXPECT_EQ(c.reports_received, 6);
  EXPECT_EQ(c.fec_choices, 7) << "the first before any report, then one per report";
  tev_fec_plan_t plan{};
  plan.size = sizeof(plan);
  ASSERT_EQ(s->GetFecChoice(0, &plan), 0);
  EXPECT_EQ(plan.chosen_at_us, 0);
  EXPECT_EQ(plan.loss_ppm, 50000u) << "the prior: 5 % in runs of 2";
  ASSERT_EQ(s->GetFecChoice(6, &plan), 0);
  EXPECT_EQ(plan.chosen_at_us, 6020000);
  EXPECT_EQ(s->GetFecChoice(7, &plan), 1);
  EXPECT_EQ(s->GetFecChoice(-1, &plan), -1);
}

}  // namespace
}  // namespace repair_test
