#include "frame_deadlines.h"

#include "repair_caps.h"

namespace tevrtp {
namespace repair {

std::int64_t FrameDeadlines::OnPacket(std::uint32_t ts, std::int64_t now_ms) {
  auto it = first_ms_.find(ts);
  if (it != first_ms_.end()) return it->second + wait_ms_;
  if (order_.size() >= kMaxTrackedFrames) {
    first_ms_.erase(order_.front());
    order_.pop_front();
  }
  first_ms_.emplace(ts, now_ms);
  order_.push_back(ts);
  return now_ms + wait_ms_;
}

std::int64_t FrameDeadlines::DeadlineOf(std::uint32_t ts) const {
  auto it = first_ms_.find(ts);
  return it == first_ms_.end() ? -1 : it->second + wait_ms_;
}

}  // namespace repair
}  // namespace tevrtp
