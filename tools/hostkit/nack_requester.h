// The receiving host's half of retransmission: it watches what reaches the
// session (media, FEC, resent media), lets a NackTracker decide what is
// worth asking for, and builds the NACKs as RTCP compound packets.
#ifndef TEVRTP_HOSTKIT_NACK_REQUESTER_H
#define TEVRTP_HOSTKIT_NACK_REQUESTER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "annexb.h"
#include "nack_tracker.h"
#include "tev_rtcp_stack.h"

namespace hostkit {

// What an FEC packet protects: RS (payload type 111) the block of rs_mask
// packets from rs_sequence_number_base with rs_count parity packets; XOR
// (110) the packets its mask names from SN base, with one.
struct FecCoverage {
  uint16_t base = 0;
  int count = 0;
  int parity = 0;
};
// False for anything that is not a whole FEC header of either kind.
bool ReadFecCoverage(const uint8_t* data, size_t len, FecCoverage& out);

class NackRequester {
 public:
  NackRequester(ITevRTCPStack* stack, uint32_t own_ssrc, const NackTiming& timing, std::string cname)
      : stack_(stack), own_ssrc_(own_ssrc), tracker_(timing), cname_(std::move(cname)) {}

  // A datagram the session got (an RTX packet after unwrapping): media
  // with the deadline of its frame, or FEC.
  void OnDatagram(const uint8_t* data, size_t len, int64_t now_ms, int64_t deadline_ms);
  // The media packet seq came back by retransmission.
  void OnResent(uint16_t seq) { tracker_.Forget(seq); }
  // The NACK to send now about media_ssrc; empty when nothing is due.
  Bytes Poll(int64_t now_ms, uint32_t media_ssrc);

  int64_t nacks_sent() const { return nacks_sent_; }
  int64_t requested() const { return tracker_.requested(); }
  const NackTracker& tracker() const { return tracker_; }

 private:
  ITevRTCPStack* stack_;
  uint32_t own_ssrc_;
  NackTracker tracker_;
  std::string cname_;
  int64_t nacks_sent_ = 0;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_NACK_REQUESTER_H
