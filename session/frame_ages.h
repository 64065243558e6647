// The live frame records in order of their creation on the session's clock
// (session_clock.h), so that expiry and the byte cap take the oldest frame
// first without visiting the others. That clock only goes forward, so the
// oldest frame is the first of the order: asking for it is one load, and
// each frame that goes costs one erase, however many frames are stored.
// The nodes of frames that left are reused (at most kMaxSpareNodes), so a
// running stream makes a frame without going to the heap.
#ifndef TEVRTP_SESSION_FRAME_AGES_H
#define TEVRTP_SESSION_FRAME_AGES_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "session_clock.h"

namespace tevrtp {

class FrameAges {
 public:
  void Add(std::uint64_t createTick, unsigned int ts);
  void Remove(std::uint64_t createTick, unsigned int ts);
  void Clear();
  // Frames known, one per record.
  std::size_t size() const { return ages_.size(); }
  // The frame made first on the session's clock: false when there is none.
  bool Oldest(std::uint64_t* createTick, unsigned int* ts) const {
    if (ages_.empty()) return false;
    *createTick = ages_.begin()->first;
    *ts = ages_.begin()->second;
    return true;
  }

 private:
  using Ages = std::set<std::pair<std::uint64_t, unsigned int>>;
  // (createTick, ts): timestamps are unique among live frames.
  Ages ages_;
  std::vector<Ages::node_type> spare_;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_FRAME_AGES_H
