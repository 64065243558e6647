// The live frame records in order of their creation times, so that expiry
// and the byte cap take the oldest frame first without visiting the others:
// each frame that goes costs one lookup, however many frames are stored.
// The nodes of frames that left are reused (at most kMaxSpareNodes), so a
// running stream makes a frame without going to the heap.
#ifndef TEVRTP_SESSION_FRAME_AGES_H
#define TEVRTP_SESSION_FRAME_AGES_H

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace tevrtp {

// Milliseconds from then to now on the host's 32-bit clock. A difference
// above 2^31 means that the clock stepped back, so none has elapsed: a
// clock that steps back 1 ms must not make every stored frame look ancient.
inline unsigned int ElapsedMs(unsigned int now, unsigned int then) {
  const unsigned int d = now - then;
  return d > 0x80000000u ? 0u : d;
}

class FrameAges {
 public:
  void Add(unsigned int createTime, unsigned int ts);
  void Remove(unsigned int createTime, unsigned int ts);
  void Clear();
  // Frames known, one per record.
  std::size_t size() const { return ages_.size(); }
  // The frame with the most time elapsed (ElapsedMs) at now: false when
  // there is none. Among frames created "after" now (a clock that stepped
  // back), which all count as new, one of them.
  bool Oldest(unsigned int now, unsigned int* createTime, unsigned int* ts) const;

 private:
  using Ages = std::set<std::pair<unsigned int, unsigned int>>;
  // (createTime, ts): timestamps are unique among live frames.
  Ages ages_;
  std::vector<Ages::node_type> spare_;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_FRAME_AGES_H
