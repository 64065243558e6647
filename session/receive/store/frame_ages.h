// The live frame records in order of their creation on the session's clock
// (session_clock.h), so that expiry and the byte cap take the oldest frame
// first without visiting the others. That clock only goes forward, so the
// oldest frame is the first of the order. A copy of it is kept beside the
// order, so that asking for it, and taking it out, touch no search path (a
// session met again after many others finds its nodes out of the cache);
// a new frame goes in at the end, found without a search.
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
    *createTick = first_.first;
    *ts = first_.second;
    return true;
  }

 private:
  using Ages = std::set<std::pair<std::uint64_t, unsigned int>>;
  // (createTick, ts): timestamps are unique among live frames.
  using Entry = std::pair<std::uint64_t, unsigned int>;
  Ages ages_;
  // The first entry, while there is one.
  Entry first_{};
  std::vector<Ages::node_type> spare_;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_FRAME_AGES_H
