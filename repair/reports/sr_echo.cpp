#include "sr_echo.h"

namespace tevrtp {
namespace repair {
namespace {

constexpr std::uint8_t kRtcpSr = 200;

struct SrFinder : ITevRTCPPacketSink {
  explicit SrFinder(ITevRTCPStack& s) : stack(s) {}
  ITevRTCPStack& stack;
  bool found = false;
  std::uint32_t lsr = 0;
  int OnRTCPPacket(const unsigned char* packet, int len) override {
    rtcp_sender_info_t info{};
    if (found || stack.GetPacketType(packet, len) != kRtcpSr || stack.GetSenderInfo(packet, len, &info) != 0) {
      return 0;
    }
    found = true;
    lsr = (info.ntp_msw << 16) | (info.ntp_lsw >> 16);
    return 0;
  }
};

}  // namespace

int SrEcho::Read(ITevRTCPStack& stack, const std::uint8_t* data, std::size_t len, std::int64_t now_us) {
  if (data == nullptr || len == 0 || len > 0xFFFFFF) return -1;
  SrFinder finder(stack);
  const int rc = stack.SplitCompoundPacket(&finder, data, static_cast<int>(len));
  if (finder.found) {
    lsr_ = finder.lsr;
    arrival_us_ = now_us;
  }
  if (rc != 0) return -1;
  return finder.found ? 0 : 1;
}

void SrEcho::Fill(std::int64_t now_us, rtcp_report_block_t& block) const {
  if (lsr_ == 0 || now_us < arrival_us_) return;
  block.lsr = lsr_;
  block.dlsr = static_cast<std::uint32_t>((now_us - arrival_us_) * 65536 / 1000000);
}

}  // namespace repair
}  // namespace tevrtp
