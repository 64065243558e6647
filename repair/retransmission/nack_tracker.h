// The receiver's choice of what to NACK and when. A media packet missing
// from the sequence is asked for only when FEC will not bring it back and
// a retransmission can still arrive before its frame is due:
// - no FEC on the stream: at once;
// - in a block whose FEC has arrived: only as many of the block's missing
//   packets as the FEC packets that came cannot make up, earliest first;
// - in no known block: once a later block shows that its FEC is gone, or at
//   the last moment a retransmission can still make it.
// A request is repeated after a round trip without an answer, a few times
// at most. Losses and blocks are capped (repair_caps.h); the oldest give
// way.
#ifndef TEVRTP_REPAIR_NACK_TRACKER_H
#define TEVRTP_REPAIR_NACK_TRACKER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "repair_caps.h"

namespace tevrtp {
namespace repair {

struct NackTiming {
  double rtt_ms = 40;      // NACK to the sender and the resent packet back
  double margin_ms = 10;   // room kept before a deadline
  double settle_ms = 5;    // for the rest of a block's FEC packets, sent together
  double tick_ms = 5;      // how often Due is called
  int max_requests = 3;    // per packet
};

// FEC counts as in use while FEC packets came this recently.
constexpr int64_t kFecActiveMs = 1000;

class NackTracker {
 public:
  explicit NackTracker(const NackTiming& timing) : timing_(timing) {}

  // A media packet arrived (first copy or resent); deadline_ms is when its
  // frame is due.
  void OnMedia(uint16_t seq, int64_t now_ms, int64_t deadline_ms);
  // seq is no longer missing (it came back resent).
  void Forget(uint16_t seq) { losses_.erase(seq); }
  // An FEC packet arrived for the media packets [base, base + count) of a
  // block with `parity` FEC packets (RS: rs_count; XOR: 1).
  void OnFec(uint16_t fec_seq, uint16_t base, int count, int parity, int64_t now_ms);
  // The sequence numbers to ask for now.
  std::vector<uint16_t> Due(int64_t now_ms);

  size_t tracked_losses() const { return losses_.size(); }
  size_t tracked_blocks() const { return blocks_.size(); }
  int64_t requested() const { return requested_; }
  int64_t abandoned() const { return abandoned_; }

 private:
  struct Loss {
    int64_t deadline_ms;
    int64_t last_request_ms;
    int requests;
  };
  struct Block {
    uint16_t base;
    int count;
    int parity;
    int64_t first_fec_ms;
    std::vector<uint16_t> fec_seqs;
  };
  void AddLosses(uint16_t first, uint16_t last, int64_t deadline_ms);
  void AddLoss(uint16_t seq, int64_t deadline_ms);
  const Block* BlockOf(uint16_t seq) const;
  bool LaterBlockArrived(uint16_t seq) const;
  bool InFlight(const Loss& l, int64_t now_ms) const;
  bool Expired(const Loss& l, int64_t now_ms) const;
  void AskBlock(const Block& b, int64_t now_ms, std::vector<uint16_t>& out);
  void Ask(uint16_t seq, Loss& l, int64_t now_ms, std::vector<uint16_t>& out);

  NackTiming timing_;
  bool started_ = false;
  uint16_t highest_ = 0;
  int64_t highest_deadline_ms_ = 0;
  int64_t last_fec_ms_ = -1;
  std::map<uint16_t, Loss> losses_;
  std::deque<Block> blocks_;  // arrival order
  int64_t requested_ = 0;
  int64_t abandoned_ = 0;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_NACK_TRACKER_H
