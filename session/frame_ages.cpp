#include "frame_ages.h"

#include "receive_caps.h"

namespace tevrtp {

void FrameAges::Add(std::uint64_t createTick, unsigned int ts) {
  if (spare_.empty()) {
    ages_.emplace(createTick, ts);
    return;
  }
  Ages::node_type node = std::move(spare_.back());
  spare_.pop_back();
  node.value() = {createTick, ts};
  ages_.insert(std::move(node));
}

// Never throws: a node that finds no room among the spares is freed.
void FrameAges::Remove(std::uint64_t createTick, unsigned int ts) {
  auto at = ages_.find({createTick, ts});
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

}  // namespace tevrtp
