#include "frame_ages.h"

namespace tevrtp {

void FrameAges::Add(unsigned int createTime, unsigned int ts) { ages_.emplace(createTime, ts); }

void FrameAges::Remove(unsigned int createTime, unsigned int ts) { ages_.erase({createTime, ts}); }

// Walking the circle of clock values upwards from now - 2^31, the times
// already past come first, oldest first, then those "after" now.
bool FrameAges::Oldest(unsigned int now, unsigned int* createTime, unsigned int* ts) const {
  if (ages_.empty()) return false;
  auto at = ages_.lower_bound({now - 0x80000000u, 0u});
  if (at == ages_.end()) at = ages_.begin();
  *createTime = at->first;
  *ts = at->second;
  return true;
}

}  // namespace tevrtp
