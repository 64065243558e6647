// What a receiver keeps of the sender's last SR, so that its report blocks
// echo it (RFC 3550 6.4.1: LSR, the middle 32 bits of the SR's NTP
// timestamp, and DLSR, the delay since it arrived, in 1/65536 s) and the
// sender can time the round trip.
#ifndef TEVRTP_REPAIR_SR_ECHO_H
#define TEVRTP_REPAIR_SR_ECHO_H

#include <cstddef>
#include <cstdint>

#include "tev_rtcp_stack.h"

namespace tevrtp {
namespace repair {

class SrEcho {
 public:
  // Reads the first SR of a compound packet received at now_us. 0 when one
  // was kept, 1 when it held none, -1 when malformed.
  int Read(ITevRTCPStack& stack, const std::uint8_t* data, std::size_t len, std::int64_t now_us);
  // LSR and DLSR for a block built at now_us; both 0 before any SR.
  void Fill(std::int64_t now_us, rtcp_report_block_t& block) const;

 private:
  std::uint32_t lsr_ = 0;
  std::int64_t arrival_us_ = 0;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_SR_ECHO_H
