// The RTCP the repair objects build, through the library's own stack in
// the form the host chose: the sender's report (SR, SDES CNAME), and the
// receiver's reception report (RR with one block about the media
// source, SDES CNAME, then the loss-run APP) and the NACK compound (RR
// without blocks, SDES CNAME, RTPFB generic NACK; RFC 4585 3.1: feedback
// travels in a compound packet).
#ifndef TEVRTP_REPAIR_REPORT_BUILDER_H
#define TEVRTP_REPAIR_REPORT_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "repair_wire.h"
#include "tev_rtcp_stack.h"

namespace tevrtp {
namespace repair {

// One SDES packet with a CNAME item; empty when the stack refuses.
Bytes BuildCnameSdes(ITevRTCPStack& stack, std::uint32_t own_ssrc, const std::string& cname);
// The packets back to back; empty when one is empty or the stack refuses.
Bytes BuildCompound(ITevRTCPStack& stack, const std::vector<Bytes>& parts);
// RR with block, SDES, then extra; empty when the stack refuses.
Bytes BuildReceptionReport(ITevRTCPStack& stack, std::uint32_t own_ssrc, const rtcp_report_block_t& block,
                           const std::string& cname, const std::vector<Bytes>& extra);
// SR without report blocks, then SDES; empty when the stack refuses.
Bytes BuildSenderReportCompound(ITevRTCPStack& stack, std::uint32_t own_ssrc, const rtcp_sender_info_t& info,
                                const std::string& cname);
// Empty when seqs is empty or the stack refuses.
Bytes BuildNackCompound(ITevRTCPStack& stack, std::uint32_t own_ssrc, std::uint32_t media_ssrc,
                        const std::vector<std::uint16_t>& seqs, const std::string& cname);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_REPORT_BUILDER_H
