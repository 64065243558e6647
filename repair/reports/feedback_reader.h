// The sender's reading of the RTCP that comes back: the report blocks about
// its media source (RFC 3550 6.4.1: the round trip from LSR and DLSR), the
// generic NACKs about it, and the latest loss runs. A compound packet is
// taken apart through the library's own stack in the form the host chose.
#ifndef TEVRTP_REPAIR_FEEDBACK_READER_H
#define TEVRTP_REPAIR_FEEDBACK_READER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loss_runs.h"
#include "tev_rtcp_stack.h"

namespace tevrtp {
namespace repair {

struct ReportSeen {
  std::int64_t reports = 0;          // blocks about the media source read so far
  double fraction_lost = 0;          // of the latest, 0 ... 1
  std::int64_t cumulative_lost = 0;  // of the latest, negative counts as 0
  std::uint32_t highest_seq = 0;
  std::uint32_t jitter = 0;
  std::int64_t round_trip_us = -1;   // latest measured; -1 until one is
  bool has_loss_runs = false;        // a loss-run APP has been read
  LossRuns loss_runs;                // the latest
};

class FeedbackReader : public ITevRTCPPacketSink {
 public:
  FeedbackReader(ITevRTCPStack& stack, std::uint32_t media_ssrc) : stack_(stack), ssrc_(media_ssrc) {}

  // One compound packet; arrival_ntp is its arrival on the NTP clock the
  // sender's SRs carry (0: unknown). NACKed numbers, at most max_nacked of
  // them, are appended to nacked. False when the packet is malformed;
  // what came before the fault still counts.
  bool Read(const std::uint8_t* data, std::size_t len, std::uint64_t arrival_ntp, std::size_t max_nacked,
            std::vector<std::uint16_t>& nacked);
  int OnRTCPPacket(const unsigned char* packet, int len) override;

  const ReportSeen& seen() const { return seen_; }
  std::int64_t nacks_received() const { return nacks_received_; }
  std::int64_t nacked_dropped() const { return nacked_dropped_; }

 private:
  void ReadReport(const unsigned char* packet, int len);
  void ReadNack(const unsigned char* packet, int len);

  ITevRTCPStack& stack_;
  std::uint32_t ssrc_;
  ReportSeen seen_;
  std::int64_t nacks_received_ = 0;
  std::int64_t nacked_dropped_ = 0;  // NACKs whose numbers did not all fit
  // The read under way.
  std::uint32_t arrival_ = 0;
  std::size_t max_nacked_ = 0;
  std::vector<std::uint16_t>* nacked_ = nullptr;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_FEEDBACK_READER_H
