/*
 * Keeps sent media packets in a deque and builds RTX packets from them when a NACK names their
 * numbers. RememberSent fills it and Answer drains requests through Resend; both paths expire old
 * entries first, so times must come from one clock.
 */
#include "rtx_history.h"

#include "wire_bytes.h"

namespace hostkit {

void RtxHistory::Remember(const Bytes& packet, int64_t sent_us) {
  if (packet.size() < 12) return;
  Expire(sent_us);
  while (packets_.size() >= capacity_) packets_.pop_front();
  packets_.push_back(Entry{Read16(packet.data() + 2), sent_us, 0, false, packet});
}

void RtxHistory::Expire(int64_t now_us) {
  while (!packets_.empty() && now_us - packets_.front().sent_us > max_age_us_) packets_.pop_front();
}

// Media packets leave with consecutive numbers, so the offset from the
// oldest is the index; the check keeps a gap in the numbering harmless.
RtxHistory::Entry* RtxHistory::Find(uint16_t seq) {
  if (packets_.empty()) return nullptr;
  // Wraps with the numbering: with 65534 at the front, a request for 1 gives index 3.
  const size_t offset = static_cast<uint16_t>(seq - packets_.front().seq);
  if (offset >= packets_.size() || packets_[offset].seq != seq) return nullptr;
  return &packets_[offset];
}

Bytes RtxHistory::Resend(uint16_t seq, int64_t now_us, int64_t min_gap_us) {
  asked_ += 1;
  Expire(now_us);
  Entry* e = Find(seq);
  if (e == nullptr) {
    unknown_ += 1;
    return Bytes();
  }
  // A request held back here counts in asked_ alone, neither as unknown nor as resent.
  if (e->resent && now_us - e->resent_us < min_gap_us) return Bytes();
  Bytes rtx = BuildRtxPacket(e->packet, rtx_seq_, kRtxPayloadType, rtx_ssrc_);
  if (rtx.empty()) return rtx;
  // Advances only once a packet was built, so the RTX stream shows no gaps of its own making.
  rtx_seq_ = static_cast<uint16_t>(rtx_seq_ + 1);
  e->resent = true;
  e->resent_us = now_us;
  resent_ += 1;
  return rtx;
}

void RtxHistory::RememberSent(const std::vector<Datagram>& sent, int64_t sent_us) {
  for (const Datagram& d : sent) {
    // FEC packets are numbered in a separate space and would break the index lookup in Find.
    if (!d.fec) Remember(d.bytes, sent_us);
  }
}

std::vector<Datagram> RtxHistory::Answer(const std::vector<uint16_t>& seqs, int64_t now_us, int64_t min_gap_us) {
  std::vector<Datagram> out;
  for (uint16_t seq : seqs) {
    Datagram d;
    d.bytes = Resend(seq, now_us, min_gap_us);
    if (d.bytes.empty()) continue;
    d.seq = Read16(d.bytes.data() + 2);
    d.ts = Read32(d.bytes.data() + 4);
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace hostkit
