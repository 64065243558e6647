// Reception statistics of one RTP source as RFC 3550 appendix A.3 (sequence
// tracking, expected and lost packets, fraction lost per interval) and A.8
// (interarrival jitter) compute them; they fill the report block of an RR.
#ifndef TEVRTP_REPAIR_RECEPTION_STATS_H
#define TEVRTP_REPAIR_RECEPTION_STATS_H

#include <cstdint>

namespace tevrtp {
namespace repair {

struct ReportFigures {
  uint8_t fraction_lost = 0;       // lost / expected in the interval, times 256
  int32_t cumulative_lost = 0;     // expected - received since the start, clamped to 24 bits
  uint32_t extended_highest = 0;   // cycles << 16 | highest sequence number
  uint32_t jitter = 0;             // in timestamp units
};

class ReceiverStats {
 public:
  // One received packet: its sequence number, its RTP timestamp and its
  // arrival time in RTP timestamp units (same clock rate).
  void OnPacket(uint16_t seq, uint32_t rtp_timestamp, uint32_t arrival_ts);
  // The figures for a report; closes the interval (A.3: expected_prior,
  // received_prior).
  ReportFigures MakeReport();

  bool started() const { return started_; }
  uint32_t received() const { return received_; }
  uint32_t base_seq() const { return base_seq_; }
  uint32_t expected() const;
  int64_t lost() const { return static_cast<int64_t>(expected()) - received_; }
  uint32_t extended_highest() const { return cycles_ + max_seq_; }
  uint32_t jitter() const { return static_cast<uint32_t>(jitter_); }

 private:
  void Init(uint16_t seq);
  bool UpdateSeq(uint16_t seq);

  bool started_ = false;
  uint16_t max_seq_ = 0;
  uint32_t cycles_ = 0;  // shifted count of wraps, as A.1
  uint32_t base_seq_ = 0;
  uint32_t bad_seq_ = 0;
  uint32_t received_ = 0;
  uint32_t expected_prior_ = 0;
  uint32_t received_prior_ = 0;
  double jitter_ = 0.0;
  bool have_transit_ = false;
  int32_t transit_ = 0;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_RECEPTION_STATS_H
