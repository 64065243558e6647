#include "send_history.h"

namespace tevrtp {
namespace repair {

SendHistory::SendHistory(std::size_t capacity, std::int64_t max_age_us)
    : capacity_(capacity == 0 ? 1 : capacity), max_age_us_(max_age_us) {}

void SendHistory::PopOldest() {
  held_bytes_ -= packets_.front().packet.size();
  packets_.pop_front();
}

void SendHistory::Remember(const std::uint8_t* packet, std::size_t len, std::uint16_t seq, std::int64_t sent_us) {
  Expire(sent_us);
  while (packets_.size() >= capacity_) PopOldest();
  Entry e;
  e.seq = seq;
  e.sent_us = sent_us;
  e.packet.assign(packet, packet + len);
  held_bytes_ += len;
  packets_.push_back(std::move(e));
}

void SendHistory::Expire(std::int64_t now_us) {
  while (!packets_.empty() && now_us - packets_.front().sent_us > max_age_us_) PopOldest();
}

// Media packets leave with consecutive numbers, so the offset from the
// oldest is the index; the check keeps a gap in the numbering harmless.
SendHistory::Entry* SendHistory::Find(std::uint16_t seq, std::int64_t now_us) {
  Expire(now_us);
  if (packets_.empty()) return nullptr;
  const std::size_t offset = static_cast<std::uint16_t>(seq - packets_.front().seq);
  if (offset >= packets_.size() || packets_[offset].seq != seq) return nullptr;
  return &packets_[offset];
}

}  // namespace repair
}  // namespace tevrtp
