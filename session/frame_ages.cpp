#include "frame_ages.h"

namespace tevrtp {

void FrameAges::Add(unsigned int createTime) {
  ++count_;
  auto at = counts_.find(createTime);
  if (at == counts_.end()) {
    nodes_.Insert(counts_, createTime, 1);
  } else {
    ++at->second;
  }
}

void FrameAges::Remove(unsigned int createTime) {
  auto at = counts_.find(createTime);
  if (at == counts_.end()) return;
  --count_;
  if (--at->second == 0) nodes_.Erase(counts_, at);
}

void FrameAges::Clear() {
  nodes_.EraseAll(counts_);
  count_ = 0;
}

bool FrameAges::AnyOlderThan(unsigned int now, unsigned int limit) const {
  if (counts_.empty()) return false;
  // The times that count as too old form the arc [first, last].
  const unsigned int first = now + 1;
  const unsigned int last = now - limit - 1;
  if (first <= last) {
    auto at = counts_.lower_bound(first);
    return at != counts_.end() && at->first <= last;
  }
  return counts_.rbegin()->first >= first || counts_.begin()->first <= last;
}

}  // namespace tevrtp
