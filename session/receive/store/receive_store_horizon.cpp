// What the receive store lets go once no FEC packet that could use it can
// arrive: the payloads of units already complete and handed over, and the
// kept FEC packets. What stays is what the window still needs: the units
// that may yet complete (or be handed over by force), the frame's record
// and list of numbers, and the numbers seen, so that duplicates are still
// refused until the frame's lifetime ends. A session's memory then follows
// its bitrate times the horizon instead of times the lifetime.
#include "receive_store.h"

#include <algorithm>

#include "prefetch.h"
#include "receive_caps.h"

namespace tevrtp {

bool ReceiveStore::ReleasePastHorizon(unsigned int now, unsigned int lifetimeMs) {
  const std::uint64_t tick = clock_.Advance(now);
  pool_.SetSpareLimit(std::max(kMinSpareBytes, heldBytes_ / kSpareShareOfHeld));
  if (horizonMs_ >= lifetimeMs) return false;
  std::uint64_t createTick = 0;
  unsigned int ts = 0;
  frame_info_t* frame = nullptr;
  bool released = false;
  while (unreleased_.Oldest(&createTick, &ts, &frame) && tick - createTick > horizonMs_) {
    ReleaseFrame(ts, *frame);
    released = true;
  }
  return released;
}

// Only packets of the frame's own timestamp go: a unit walked into
// another frame's numbers leaves them to that frame. The packet objects
// that go back to the pool are asked for all at once first, so that their
// misses overlap instead of following one another.
void ReceiveStore::ReleaseFrame(unsigned int ts, frame_info_t& frame) {
  const auto eachPacket = [&](auto&& visit) {
    for (const auto& entry : frame.unitMap) {
      const unit_info_t& unit = *entry.second;
      if (unit.complete == 0 || unit.delivered == 0) continue;
      for (int i = 0; i < unit.packetCount; ++i) {
        const auto seq = static_cast<unsigned short>(unit.startSeq + i);
        if (media_.Get(seq) != nullptr && media_.TimestampOf(seq) == ts) visit(seq);
      }
    }
  };
  eachPacket([&](unsigned short seq) { Prefetch(media_.Get(seq)); });
  eachPacket([&](unsigned short seq) {
    // A number whose page finds no memory keeps its packet, held as
    // before the horizon: what leaves must still refuse its duplicates.
    if (!released_.Put(seq)) return;
    if (media_.MarkerOf(seq)) releasedMarkers_.Put(seq);
    DropMedia(seq);
  });
  DropKeptFecOf(frame);
  unreleased_.Remove(frame.createTick, ts);
  frame.released = true;
}

bool ReceiveStore::PastRepairHorizon(unsigned int ts) const {
  const frame_info_t* frame = FindFrame(ts);
  return frame != nullptr && frame->released;
}

}  // namespace tevrtp
