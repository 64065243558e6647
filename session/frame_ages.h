// The creation times of the live frame records, so that the expiry pass
// after each stored packet can tell without visiting every frame whether
// any of them is old enough to go; only then does it walk them.
#ifndef TEVRTP_SESSION_FRAME_AGES_H
#define TEVRTP_SESSION_FRAME_AGES_H

#include <cstddef>
#include <map>

#include "spare_nodes.h"

namespace tevrtp {

class FrameAges {
 public:
  void Add(unsigned int createTime);
  void Remove(unsigned int createTime);
  void Clear();
  // Frames known, one per record.
  std::size_t size() const { return count_; }
  // True when some frame has now - createTime > limit, on unsigned 32-bit
  // values (so modulo 2^32): its creation time lies outside
  // [now - limit, now] on the circle.
  bool AnyOlderThan(unsigned int now, unsigned int limit) const;

 private:
  using Counts = std::map<unsigned int, std::size_t>;
  Counts counts_;
  MapNodePool<Counts> nodes_;
  std::size_t count_ = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_FRAME_AGES_H
