// The RTCP both ends of a host exchange: the receiver's compound packet of
// one receiver report (one report block about the media source) and an SDES
// CNAME, and the sender's reading of such packets.
#ifndef TEVRTP_HOSTKIT_RTCP_EXCHANGE_H
#define TEVRTP_HOSTKIT_RTCP_EXCHANGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "annexb.h"
#include "receiver_stats.h"
#include "report.h"
#include "tev_rtcp_stack.h"

namespace hostkit {

// RR + SDES as one compound packet (RFC 3550 6.1: a report first, SDES
// with a CNAME in every compound packet), then the extra packets (feedback,
// APP) in order. Empty when the stack refuses.
Bytes BuildReceiverReport(ITevRTCPStack* stack, uint32_t own_ssrc, uint32_t media_ssrc,
                          const ReportFigures& figures, const std::string& cname,
                          const std::vector<Bytes>& extra = {});
// One SDES packet with a CNAME item; empty when the stack refuses.
Bytes BuildCnameSdes(ITevRTCPStack* stack, uint32_t own_ssrc, const std::string& cname);
// The packets back to back through the stack; empty when one is empty or
// the stack refuses.
Bytes BuildCompound(ITevRTCPStack* stack, const std::vector<Bytes>& parts);

// The sender's side: splits compound packets and keeps what their receiver
// reports say about its own source.
class SenderReportReader : public ITevRTCPPacketSink {
 public:
  SenderReportReader(ITevRTCPStack* stack, uint32_t media_ssrc) : stack_(stack), ssrc_(media_ssrc) {}

  // False when the bytes are not a well-formed compound packet.
  bool Read(const uint8_t* data, size_t len);
  int OnRTCPPacket(const unsigned char* packet, int len) override;

  const RtcpFigures& figures() const { return figures_; }
  int64_t malformed() const { return malformed_; }

 private:
  void ReadReport(const unsigned char* packet, int len);
  void ReadSdes(const unsigned char* packet, int len);

  ITevRTCPStack* stack_;
  uint32_t ssrc_;
  RtcpFigures figures_;
  int64_t malformed_ = 0;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RTCP_EXCHANGE_H
