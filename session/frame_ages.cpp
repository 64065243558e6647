#include "frame_ages.h"

#include "receive_caps.h"

namespace tevrtp {

void FrameAges::Add(unsigned int createTime, unsigned int ts) {
  if (spare_.empty()) {
    ages_.emplace(createTime, ts);
    return;
  }
  Ages::node_type node = std::move(spare_.back());
  spare_.pop_back();
  node.value() = {createTime, ts};
  ages_.insert(std::move(node));
}

// Never throws: a node that finds no room among the spares is freed.
void FrameAges::Remove(unsigned int createTime, unsigned int ts) {
  auto at = ages_.find({createTime, ts});
  if (at == ages_.end()) return;
  Ages::node_type node = ages_.extract(at);
  if (spare_.size() >= kMaxSpareNodes) return;
  try {
    spare_.push_back(std::move(node));
  } catch (...) {
  }
}

void FrameAges::Clear() {
  ages_.clear();
  spare_.clear();
}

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
