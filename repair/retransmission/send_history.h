// The sender's memory of what it sent, for resending on NACK. It holds the
// latest media packets in send order and gives way at the oldest: once it
// holds kMaxHistoryPackets, or once a packet is older than max_age_us (no
// resend of it could still be in time). Each packet remembers how often and
// when it was last resent, so that no NACK can make it leave more than
// kMaxResendsPerPacket times, or again within a round trip.
#ifndef TEVRTP_REPAIR_SEND_HISTORY_H
#define TEVRTP_REPAIR_SEND_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include "repair_wire.h"

namespace tevrtp {
namespace repair {

class SendHistory {
 public:
  struct Entry {
    std::uint16_t seq = 0;
    std::int64_t sent_us = 0;
    std::int64_t resent_us = 0;
    int resends = 0;
    Bytes packet;
  };

  SendHistory(std::size_t capacity, std::int64_t max_age_us);

  // A media packet (whole RTP packet, seq its sequence number) sent at sent_us.
  void Remember(const std::uint8_t* packet, std::size_t len, std::uint16_t seq, std::int64_t sent_us);
  // The packet seq while it is held and younger than max_age at now_us.
  Entry* Find(std::uint16_t seq, std::int64_t now_us);

  std::size_t size() const { return packets_.size(); }
  // Bytes of the packets held: what could still be resent.
  std::size_t held_bytes() const { return held_bytes_; }

 private:
  void Expire(std::int64_t now_us);
  void PopOldest();

  std::size_t capacity_;
  std::int64_t max_age_us_;
  std::deque<Entry> packets_;
  std::size_t held_bytes_ = 0;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_SEND_HISTORY_H
