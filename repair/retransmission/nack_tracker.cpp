#include "nack_tracker.h"

#include <algorithm>

namespace tevrtp {
namespace repair {
namespace {

int Diff(uint16_t a, uint16_t b) { return static_cast<int16_t>(a - b); }

bool InRange(uint16_t seq, uint16_t base, int count) {
  const int offset = static_cast<uint16_t>(seq - base);
  return offset < count;
}

}  // namespace

void NackTracker::AddLoss(uint16_t seq, int64_t deadline_ms) {
  if (losses_.count(seq) != 0) return;
  if (losses_.size() >= kMaxTrackedLosses) {
    auto oldest = std::min_element(losses_.begin(), losses_.end(), [](const auto& a, const auto& b) {
      return a.second.deadline_ms < b.second.deadline_ms;
    });
    losses_.erase(oldest);
    abandoned_ += 1;
  }
  losses_[seq] = Loss{deadline_ms, 0, 0};
}

void NackTracker::AddLosses(uint16_t first, uint16_t last, int64_t deadline_ms) {
  const int n = Diff(last, first) + 1;
  // A gap wider than what is kept: only its newest part can still matter.
  const int skip = n > static_cast<int>(kMaxTrackedLosses) ? n - static_cast<int>(kMaxTrackedLosses) : 0;
  for (int i = skip; i < n; ++i) AddLoss(static_cast<uint16_t>(first + i), deadline_ms);
}

void NackTracker::OnMedia(uint16_t seq, int64_t now_ms, int64_t deadline_ms) {
  (void)now_ms;
  losses_.erase(seq);
  if (!started_) {
    started_ = true;
    highest_ = seq;
    highest_deadline_ms_ = deadline_ms;
    return;
  }
  if (Diff(seq, highest_) <= 0) return;
  // A packet of the gap belongs to the frame before the gap or to this one;
  // the earlier deadline is the one it cannot miss.
  if (Diff(seq, highest_) > 1) AddLosses(static_cast<uint16_t>(highest_ + 1), static_cast<uint16_t>(seq - 1), highest_deadline_ms_);
  highest_ = seq;
  highest_deadline_ms_ = deadline_ms;
}

void NackTracker::OnFec(uint16_t fec_seq, uint16_t base, int count, int parity, int64_t now_ms) {
  if (count <= 0 || count > 255 || parity <= 0) return;
  last_fec_ms_ = now_ms;
  for (Block& b : blocks_) {
    if (b.base != base || b.count != count) continue;
    if (std::find(b.fec_seqs.begin(), b.fec_seqs.end(), fec_seq) == b.fec_seqs.end() &&
        b.fec_seqs.size() < static_cast<size_t>(parity)) {
      b.fec_seqs.push_back(fec_seq);
    }
    return;
  }
  if (blocks_.size() >= kMaxTrackedBlocks) blocks_.pop_front();
  blocks_.push_back(Block{base, count, parity, now_ms, {fec_seq}});
  // The block's last media packets may all be gone: its FEC says they exist.
  const uint16_t last = static_cast<uint16_t>(base + count - 1);
  if (started_ && Diff(last, highest_) > 0) {
    AddLosses(static_cast<uint16_t>(highest_ + 1), last, highest_deadline_ms_);
    highest_ = last;
  }
}

const NackTracker::Block* NackTracker::BlockOf(uint16_t seq) const {
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
    if (InRange(seq, it->base, it->count)) return &*it;
  }
  return nullptr;
}

bool NackTracker::LaterBlockArrived(uint16_t seq) const {
  return !blocks_.empty() && Diff(blocks_.back().base, seq) > 0;
}

// An answer is overdue one round trip after its request, give or take the
// polling tick; the deadline's margin is no reason to wait longer, and a
// repeat that soon leaves room for more of them before the deadline.
bool NackTracker::InFlight(const Loss& l, int64_t now_ms) const {
  return l.requests > 0 && static_cast<double>(now_ms - l.last_request_ms) < timing_.rtt_ms + timing_.tick_ms;
}

// Too late for a retransmission asked for now, or asked for often enough.
bool NackTracker::Expired(const Loss& l, int64_t now_ms) const {
  if (static_cast<double>(now_ms) + timing_.rtt_ms + timing_.margin_ms > static_cast<double>(l.deadline_ms)) {
    return true;
  }
  return l.requests >= timing_.max_requests && !InFlight(l, now_ms);
}

void NackTracker::Ask(uint16_t seq, Loss& l, int64_t now_ms, std::vector<uint16_t>& out) {
  l.requests += 1;
  l.last_request_ms = now_ms;
  requested_ += 1;
  out.push_back(seq);
}

// RS rebuilds the block once as many packets arrived as it has media
// packets: each FEC packet that came makes up for one missing media packet.
void NackTracker::AskBlock(const Block& b, int64_t now_ms, std::vector<uint16_t>& out) {
  if (static_cast<double>(now_ms - b.first_fec_ms) < timing_.settle_ms) return;
  std::vector<uint16_t> idle;
  int missing = 0, in_flight = 0;
  for (int i = 0; i < b.count; ++i) {
    const uint16_t seq = static_cast<uint16_t>(b.base + i);
    auto it = losses_.find(seq);
    if (it == losses_.end()) continue;
    missing += 1;
    if (InFlight(it->second, now_ms)) {
      in_flight += 1;
    } else {
      idle.push_back(seq);
    }
  }
  int need = missing - static_cast<int>(b.fec_seqs.size()) - in_flight;
  for (size_t i = 0; need > 0 && i < idle.size(); ++i, --need) Ask(idle[i], losses_[idle[i]], now_ms, out);
}

std::vector<uint16_t> NackTracker::Due(int64_t now_ms) {
  std::vector<uint16_t> out;
  const bool fec_active = last_fec_ms_ >= 0 && now_ms - last_fec_ms_ <= kFecActiveMs;
  std::vector<const Block*> asked;
  for (auto it = losses_.begin(); it != losses_.end();) {
    const uint16_t seq = it->first;
    Loss& l = it->second;
    if (Expired(l, now_ms)) {
      abandoned_ += l.requests == 0 ? 1 : 0;
      it = losses_.erase(it);
      continue;
    }
    ++it;
    if (InFlight(l, now_ms)) continue;
    const Block* b = BlockOf(seq);
    if (b != nullptr) {
      if (std::find(asked.begin(), asked.end(), b) == asked.end()) asked.push_back(b);
      continue;
    }
    const double left = static_cast<double>(l.deadline_ms - now_ms) - timing_.rtt_ms - timing_.margin_ms;
    if (!fec_active || LaterBlockArrived(seq) || left < 2 * timing_.tick_ms) Ask(seq, l, now_ms, out);
  }
  for (const Block* b : asked) AskBlock(*b, now_ms, out);
  return out;
}

}  // namespace repair
}  // namespace tevrtp
