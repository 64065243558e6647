// The feedback the receiver sends beyond its reception reports: RFC 4585
// generic NACKs for media packets it still wants, and an APP packet with
// the loss runs it saw, from which the sender estimates the mean burst
// length of the channel. Built and read through the RTCP stack, so either
// of its wire forms serves.
#ifndef TEVRTP_HOSTKIT_RTCP_FEEDBACK_H
#define TEVRTP_HOSTKIT_RTCP_FEEDBACK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "annexb.h"
#include "rtcp_exchange.h"

namespace hostkit {

constexpr uint8_t kGenericNackFmt = 1;     // RFC 4585 6.2.1
constexpr size_t kMaxNackEntries = 64;     // FCI entries per NACK: 64 x 17 packets
constexpr uint8_t kLossRunsSubtype = 1;
constexpr char kLossRunsName[5] = "TVLR";  // APP name of the loss-run packet

// RFC 4585 6.2.1, one FCI entry per PID:
//   0                   1                   2                   3
//   |            PID                |             BLP               |
// PID a lost packet, bit i of BLP the loss of PID + i + 1. seqs in any
// order; at most kMaxNackEntries entries (what does not fit is left out).
Bytes PackGenericNack(std::vector<uint16_t> seqs);
// Every sequence number the entries name; a partial last entry is ignored.
std::vector<uint16_t> UnpackGenericNack(const uint8_t* fci, size_t len);

// RR without report blocks + SDES CNAME + RTPFB generic NACK (RFC 4585 3.1:
// feedback travels in a compound packet). Empty when seqs is empty or the
// stack refuses.
Bytes BuildNackCompound(ITevRTCPStack* stack, uint32_t own_ssrc, uint32_t media_ssrc,
                        const std::vector<uint16_t>& seqs, const std::string& cname);

// Loss runs since the last report: lost media packets and the runs of
// consecutive losses they formed.
struct LossRuns {
  uint32_t lost = 0;
  uint32_t runs = 0;
};
// APP "TVLR", subtype 1, data: lost (32 bits), runs (32 bits).
Bytes BuildLossRunsApp(ITevRTCPStack* stack, uint32_t own_ssrc, const LossRuns& runs);

// The sender's reader: reception reports as SenderReportReader reads them,
// plus NACKs about its own media SSRC and the latest loss runs.
class FeedbackReader : public SenderReportReader {
 public:
  FeedbackReader(ITevRTCPStack* stack, uint32_t media_ssrc)
      : SenderReportReader(stack, media_ssrc), stack_(stack), media_ssrc_(media_ssrc) {}
  int OnRTCPPacket(const unsigned char* packet, int len) override;

  // The sequence numbers asked for since the last call.
  std::vector<uint16_t> TakeNacks();
  int64_t nacks_received() const { return nacks_received_; }
  bool has_loss_runs() const { return has_runs_; }
  const LossRuns& loss_runs() const { return runs_; }

 private:
  void ReadNack(const unsigned char* packet, int len);
  void ReadLossRuns(const unsigned char* packet, int len);

  ITevRTCPStack* stack_;
  uint32_t media_ssrc_;
  std::vector<uint16_t> nacks_;
  int64_t nacks_received_ = 0;
  LossRuns runs_;
  bool has_runs_ = false;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RTCP_FEEDBACK_H
