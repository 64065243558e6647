#include "frame_ages.h"

#include <algorithm>
#include <iterator>

#include "receive_caps.h"

namespace tevrtp {

// The session's clock only goes forward, so a new frame belongs at the end;
// an entry that would sort before the last is placed by a search.
void FrameAges::Add(std::uint64_t createTick, unsigned int ts, frame_info_t* frame) {
  const Entry entry{createTick, ts, frame};
  if (ages_.size() == head_ || !(entry < ages_.back())) {
    ages_.push_back(entry);
  } else {
    const auto at = std::upper_bound(ages_.begin() + static_cast<std::ptrdiff_t>(head_), ages_.end(), entry);
    ages_.insert(at, entry);
  }
  NoteOldest();
}

// Never throws: closing up moves entries within the array's own room.
void FrameAges::Remove(std::uint64_t createTick, unsigned int ts) {
  const Entry entry{createTick, ts, nullptr};
  const auto live = ages_.begin() + static_cast<std::ptrdiff_t>(head_);
  if (live == ages_.end()) return;
  if (live->SameFrame(entry)) {
    ++head_;
  } else {
    const auto at = std::lower_bound(live, ages_.end(), entry);
    if (at == ages_.end() || !at->SameFrame(entry)) return;
    ages_.erase(at);
  }
  NoteOldest();
  if (head_ == ages_.size()) {
    ages_.clear();
    head_ = 0;
  } else if (head_ >= kSlack) {
    ages_.erase(ages_.begin(), ages_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  } else {
    return;
  }
  // What a flood of frames made room for goes back to the heap once it
  // has left; an array that finds no smaller room keeps its own.
  if (ages_.capacity() > kMaxSpareNodes && ages_.capacity() > 4 * ages_.size()) {
    try {
      ages_.shrink_to_fit();
    } catch (...) {
    }
  }
}

void FrameAges::Clear() {
  std::vector<Entry>().swap(ages_);
  head_ = 0;
}

}  // namespace tevrtp
