// The host kit's RTCP exchange in both wire forms: the sender report a
// receiver echoes, and the round trip and figures the sender's report reads
// from the receiver report that echoes it (which the library's repair
// receiver builds; here it is built by hand, field by field).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "rtcp_exchange.h"

namespace {

using hostkit::RtcpForm;

constexpr uint32_t kSender = 0x7E5E1001;
constexpr uint32_t kReceiver = 0x7E5E2002;
// 2023-08-01 in NTP seconds, and half a second.
constexpr uint64_t kSrNtp = (uint64_t{3899894400} << 32) | 0x80000000u;
constexpr uint64_t kQuarterSecond = uint64_t{1} << 30;

struct StackDeleter {
  void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
};

class RtcpExchangeTest : public ::testing::TestWithParam<RtcpForm> {
 protected:
  void SetUp() override { ASSERT_NE(stack_, nullptr); }
  std::unique_ptr<ITevRTCPStack, StackDeleter> stack_{hostkit::CreateRtcpStack(GetParam())};
};

// RR with one block about kSender (fraction 64/256, 3 lost, highest
// 0x10005, jitter 12, then lsr and dlsr) and SDES CNAME.
hostkit::Bytes ReceiverReport(ITevRTCPStack* stack, const std::string& cname, uint32_t lsr = 0, uint32_t dlsr = 0) {
  rtcp_report_block_t block{};
  block.ssrc = kSender;
  block.fraction_lost = 64;
  block.cumulative_lost = 3;
  block.highest_seq = 0x10005;
  block.jitter = 12;
  block.lsr = lsr;
  block.dlsr = dlsr;
  rtcp_sdes_chunk_t chunk{};
  chunk.ssrc = kReceiver;
  chunk.type = 1;
  chunk.length = static_cast<uint8_t>(cname.size());
  std::copy(cname.begin(), cname.end(), chunk.text);
  hostkit::Bytes out(64 + 4 + sizeof(chunk));
  int rr_len = 64, sdes_len = static_cast<int>(4 + sizeof(chunk));
  if (stack->BuildRRPacket(kReceiver, &block, 1, out.data(), &rr_len) != 0 ||
      stack->BuildSDESPacket(&chunk, 1, out.data() + rr_len, &sdes_len) != 0) {
    return {};
  }
  out.resize(static_cast<size_t>(rr_len + sdes_len));
  return out;
}

TEST_P(RtcpExchangeTest, RoundTripFromTheEchoedSenderReport) {
  rtcp_sender_info_t info{static_cast<uint32_t>(kSrNtp >> 32), static_cast<uint32_t>(kSrNtp), 9000, 10, 12000};
  const rtcp_report_block_t none{};
  unsigned char sr[64];
  int sr_len = sizeof(sr);
  ASSERT_EQ(stack_->BuildSRPacket(kSender, &info, &none, 0, sr, &sr_len), 0);
  // The receiver echoes the SR's middle 32 bits and the quarter second it
  // held it (the library's repair receiver; its own tests check the echo).
  const hostkit::Bytes rr =
      ReceiverReport(stack_.get(), "receiver@test", hostkit::NtpShort(kSrNtp), hostkit::NtpShort(kQuarterSecond));
  ASSERT_FALSE(rr.empty());
  hostkit::SenderReportReader reader(stack_.get(), kSender);
  // Back at the sender 0.3 s after its SR: 0.05 s of that were the way there and back.
  const uint64_t back = kSrNtp + kQuarterSecond + (kQuarterSecond / 5);
  ASSERT_TRUE(reader.Read(rr.data(), rr.size(), back));
  const hostkit::RtcpFigures& t = reader.figures();
  ASSERT_TRUE(t.round_trip_ms.has_value());
  EXPECT_NEAR(*t.round_trip_ms, 50.0, 0.05);
  EXPECT_EQ(t.reports_received, 1);
  EXPECT_DOUBLE_EQ(*t.fraction_lost, 0.25);
  EXPECT_EQ(t.cumulative_lost, 3);
  EXPECT_EQ(t.jitter, 12);
  EXPECT_EQ(t.cname, "receiver@test");
}

// Before any SR the block carries LSR 0, and no round trip is claimed.
TEST_P(RtcpExchangeTest, NoRoundTripWithoutASenderReport) {
  const hostkit::Bytes rr = ReceiverReport(stack_.get(), "r");
  hostkit::SenderReportReader reader(stack_.get(), kSender);
  ASSERT_TRUE(reader.Read(rr.data(), rr.size(), kSrNtp));
  EXPECT_EQ(reader.figures().reports_received, 1);
  EXPECT_FALSE(reader.figures().round_trip_ms.has_value());
}

// A reader of one form counts the other form's report as malformed.
TEST_P(RtcpExchangeTest, TheOtherFormIsNotRead) {
  const RtcpForm other = GetParam() == RtcpForm::kDocumented ? RtcpForm::kRfc3550 : RtcpForm::kDocumented;
  std::unique_ptr<ITevRTCPStack, StackDeleter> theirs(hostkit::CreateRtcpStack(other));
  const hostkit::Bytes rr = ReceiverReport(theirs.get(), "r");
  hostkit::SenderReportReader reader(stack_.get(), kSender);
  EXPECT_FALSE(reader.Read(rr.data(), rr.size(), kSrNtp));
  EXPECT_EQ(reader.malformed(), 1);
  EXPECT_FALSE(reader.figures().reports_received.has_value());
}

INSTANTIATE_TEST_SUITE_P(BothForms, RtcpExchangeTest, ::testing::Values(RtcpForm::kDocumented, RtcpForm::kRfc3550),
                         [](const ::testing::TestParamInfo<RtcpForm>& i) {
                           return std::string(hostkit::RtcpFormName(i.param));
                         });

TEST(RtcpFormOption, NamesAndRefusals) {
  RtcpForm form = RtcpForm::kDocumented;
  std::string error;
  ASSERT_TRUE(hostkit::ParseRtcpForm("rfc3550", "rtcp-format", form, error));
  EXPECT_EQ(form, RtcpForm::kRfc3550);
  ASSERT_TRUE(hostkit::ParseRtcpForm("documented", "rtcp-format", form, error));
  EXPECT_EQ(form, RtcpForm::kDocumented);
  EXPECT_FALSE(hostkit::ParseRtcpForm("RFC3550", "rtcp-format", form, error));
  EXPECT_EQ(error, "--rtcp-format must be documented or rfc3550, got 'RFC3550'");
}

}  // namespace
