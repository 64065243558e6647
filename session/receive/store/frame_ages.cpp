#include "frame_ages.h"

#include "receive_caps.h"

namespace tevrtp {

void FrameAges::Add(std::uint64_t createTick, unsigned int ts) {
  const Entry entry{createTick, ts};
  if (spare_.empty()) {
    ages_.emplace_hint(ages_.end(), entry);
  } else {
    Ages::node_type node = std::move(spare_.back());
    spare_.pop_back();
    node.value() = entry;
    ages_.insert(ages_.end(), std::move(node));
  }
  if (ages_.size() == 1 || entry < first_) first_ = entry;
}

// Never throws: a node that finds no room among the spares is freed.
void FrameAges::Remove(std::uint64_t createTick, unsigned int ts) {
  const Entry entry{createTick, ts};
  const bool first = !ages_.empty() && entry == first_;
  auto at = first ? ages_.begin() : ages_.find(entry);
  if (at == ages_.end()) return;
  Ages::node_type node = ages_.extract(at);
  if (first && !ages_.empty()) first_ = *ages_.begin();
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
