// A receiving session that takes one stream pass after pass, each pass
// later on the host's clock, as a long-running session sees it; the time
// of a pass (frees at expiry included) and its heap allocations are those
// of InputReceivedData alone.
#ifndef TEVRTP_BENCH_RECEIVING_SESSION_H
#define TEVRTP_BENCH_RECEIVING_SESSION_H

#include <cstdint>
#include <vector>

#include "session_streams.h"
#include "tev_rtp_session.h"

namespace tevrtp_bench {

// Copies nothing; counts what a host would consume.
class CountingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override;
  std::int64_t units = 0;
  std::int64_t complete = 0;
  std::int64_t bytes = 0;
};

class ReceivingSession {
 public:
  // h265: a session made with the H.265 codec option.
  explicit ReceivingSession(std::vector<Datagram>& stream, bool h265 = false);
  ~ReceivingSession();
  ReceivingSession(const ReceivingSession&) = delete;
  ReceivingSession& operator=(const ReceivingSession&) = delete;

  // Nanoseconds of one pass; *allocations the heap allocations it made.
  // Each pass ends with a packet whose expiry pass drops every frame of the
  // pass, so the next one finds the stores as a running session has them.
  double Pass(std::uint64_t* allocations);
  const CountingSink& sink() const { return sink_; }

 private:
  void Input(Datagram& d, unsigned int at);
  std::vector<Datagram>& stream_;
  Datagram flush_;
  CountingSink sink_;
  ITevRTPSession* session_ = nullptr;
  unsigned int span_ = 0;
  unsigned int base_ = 0;
};

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_RECEIVING_SESSION_H
