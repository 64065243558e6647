// The sender's memory of what it sent, for retransmission on NACK. It holds
// the latest media packets in send order, and gives way at the oldest: once
// it holds `capacity` packets, or once a packet is older than max_age (no
// retransmission of it could still be in time).
#ifndef TEVRTP_HOSTKIT_RTX_HISTORY_H
#define TEVRTP_HOSTKIT_RTX_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include <vector>

#include "annexb.h"
#include "media_sender.h"
#include "rtx_packet.h"

namespace hostkit {

// Enough for several seconds of video at a few hundred packets a second,
// which no deadline in the programs exceeds.
constexpr size_t kRtxHistoryPackets = 2048;

class RtxHistory {
 public:
  RtxHistory(uint32_t rtx_ssrc, size_t capacity, int64_t max_age_us)
      : rtx_ssrc_(rtx_ssrc), capacity_(capacity == 0 ? 1 : capacity), max_age_us_(max_age_us) {}

  // A media packet (whole RTP packet) sent at sent_us.
  void Remember(const Bytes& packet, int64_t sent_us);

  // The RTX packet that resends seq, or empty when seq is no longer held or
  // was already resent less than min_gap_us ago (a NACK repeated before its
  // answer could arrive).
  Bytes Resend(uint16_t seq, int64_t now_us, int64_t min_gap_us);

  // The media datagrams among what was sent at sent_us.
  void RememberSent(const std::vector<Datagram>& sent, int64_t sent_us);
  // The RTX packets answering a NACK, in the order asked.
  std::vector<Datagram> Answer(const std::vector<uint16_t>& seqs, int64_t now_us, int64_t min_gap_us);

  size_t size() const { return packets_.size(); }
  int64_t resent() const { return resent_; }
  int64_t unknown() const { return unknown_; }  // requests for packets not held
  int64_t asked() const { return asked_; }      // requests of any kind

 private:
  struct Entry {
    uint16_t seq;
    int64_t sent_us;
    int64_t resent_us;
    bool resent;
    Bytes packet;
  };
  void Expire(int64_t now_us);
  Entry* Find(uint16_t seq);

  uint32_t rtx_ssrc_;
  size_t capacity_;
  int64_t max_age_us_;
  std::deque<Entry> packets_;
  uint16_t rtx_seq_ = 0;
  int64_t resent_ = 0;
  int64_t unknown_ = 0;
  int64_t asked_ = 0;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RTX_HISTORY_H
