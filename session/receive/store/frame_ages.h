// The live frame records in order of their creation on the session's clock
// (session_clock.h), so that expiry and the byte cap take the oldest frame
// first without visiting the others. That clock only goes forward, so the
// oldest frame is the first of the order, and a new frame goes in at the
// end. The entries sit in one ascending array, 16 bytes a frame instead of
// a tree node of 64, so that asking for the oldest, and taking it out,
// read one line and follow no search path (a session met again after many
// others finds its nodes out of the cache): the oldest leaves by moving
// the start past it, and the
// array is closed up behind it once kSlack entries lie before the start,
// so it stays close to the frames live and a running stream adds and takes
// out frames without going to the heap. A frame that leaves out of order
// (a cap, an emptied frame) is found by a binary search. Each entry
// carries its frame's record, and a copy of the oldest lives in the object
// itself: the common answer, "nothing is old enough yet", and the step to
// the oldest frame's record then read no line of the array.
#ifndef TEVRTP_SESSION_FRAME_AGES_H
#define TEVRTP_SESSION_FRAME_AGES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "receive_records.h"
#include "session_clock.h"

namespace tevrtp {

class FrameAges {
 public:
  // frame is the record of the frame of ts, handed back with it.
  void Add(std::uint64_t createTick, unsigned int ts, frame_info_t* frame);
  void Remove(std::uint64_t createTick, unsigned int ts);
  void Clear();
  // Frames known, one per record.
  std::size_t size() const { return ages_.size() - head_; }
  // The frame made first on the session's clock: false when there is none.
  bool Oldest(std::uint64_t* createTick, unsigned int* ts, frame_info_t** frame = nullptr) const {
    if (head_ == ages_.size()) return false;
    *createTick = oldest_.createTick;
    *ts = oldest_.ts;
    if (frame != nullptr) *frame = oldest_.frame;
    return true;
  }

 private:
  // Ordered by (createTick, ts): timestamps are unique among live frames.
  struct Entry {
    std::uint64_t createTick;
    unsigned int ts;
    frame_info_t* frame;
    bool operator<(const Entry& o) const { return createTick != o.createTick ? createTick < o.createTick : ts < o.ts; }
    bool SameFrame(const Entry& o) const { return createTick == o.createTick && ts == o.ts; }
  };
  void NoteOldest() {
    if (head_ < ages_.size()) oldest_ = ages_[head_];
  }
  // Entries that left from the front before the array is closed up: the
  // move costs the live entries once every kSlack frames.
  static constexpr std::size_t kSlack = 32;
  // Ascending from head_; those before head_ have left.
  std::vector<Entry> ages_;
  std::size_t head_ = 0;
  // ages_[head_] while there is one.
  Entry oldest_{0, 0, nullptr};
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_FRAME_AGES_H
