// The RTCP of the host programs beside the library's repair objects (which
// build the sender's and the receiver's reports and NACKs and read them for
// the repair loop): the choice of wire form, the NTP clock, and the
// sender's reading of the reports for the program's own report. Between two tevrtp
// programs the library's documented wire form is spoken, with anything
// else RFC 3550's.
#ifndef TEVRTP_HOSTKIT_RTCP_EXCHANGE_H
#define TEVRTP_HOSTKIT_RTCP_EXCHANGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "annexb.h"
#include "report.h"
#include "tev_rtcp_stack.h"

namespace hostkit {

enum class RtcpForm { kDocumented, kRfc3550 };

// "documented" or "rfc3550"; false with a message naming option otherwise.
bool ParseRtcpForm(const std::string& text, const std::string& option, RtcpForm& out, std::string& error);
const char* RtcpFormName(RtcpForm form);
// A stack of the form from the library's matching factory; null when it gave none.
ITevRTCPStack* CreateRtcpStack(RtcpForm form);

// The wall clock as a 64-bit NTP timestamp, and its middle 32 bits (the
// form LSR and DLSR arithmetic uses, RFC 3550 6.4.1).
uint64_t NtpNow();
inline uint32_t NtpShort(uint64_t ntp) { return static_cast<uint32_t>(ntp >> 16); }

// Whether the bytes are a compound packet the stack splits without complaint.
bool IsWellFormedCompound(ITevRTCPStack* stack, const uint8_t* data, size_t len);

// The sender's side: splits compound packets and keeps what their receiver
// reports say about its own source.
class SenderReportReader : public ITevRTCPPacketSink {
 public:
  SenderReportReader(ITevRTCPStack* stack, uint32_t media_ssrc) : stack_(stack), ssrc_(media_ssrc) {}

  // False when the bytes are not a well-formed compound packet. arrival_ntp
  // (the NTP clock the sender's SRs carry) times the round trip of blocks
  // that echo one of them.
  bool Read(const uint8_t* data, size_t len, uint64_t arrival_ntp = 0);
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
  uint32_t arrival_ = 0;  // middle 32 bits of the arrival time being read
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RTCP_EXCHANGE_H
