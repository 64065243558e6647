// When the receiving host will close each frame: frame_wait_ms after the
// frame's first packet arrived. A resend is worth asking for only while it
// can still arrive before then, and one that arrives later was too late.
// At most kMaxTrackedFrames frames are kept; the oldest gives way.
#ifndef TEVRTP_REPAIR_FRAME_DEADLINES_H
#define TEVRTP_REPAIR_FRAME_DEADLINES_H

#include <cstdint>
#include <deque>
#include <map>

namespace tevrtp {
namespace repair {

class FrameDeadlines {
 public:
  explicit FrameDeadlines(std::int64_t frame_wait_ms) : wait_ms_(frame_wait_ms) {}

  // A packet of the frame of timestamp ts arrived at now_ms; its frame's
  // deadline (ms).
  std::int64_t OnPacket(std::uint32_t ts, std::int64_t now_ms);
  // The deadline of a frame seen before; -1 for one not (or no longer) kept.
  std::int64_t DeadlineOf(std::uint32_t ts) const;

  std::size_t size() const { return first_ms_.size(); }

 private:
  std::int64_t wait_ms_;
  std::map<std::uint32_t, std::int64_t> first_ms_;
  std::deque<std::uint32_t> order_;  // first-seen order
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_FRAME_DEADLINES_H
