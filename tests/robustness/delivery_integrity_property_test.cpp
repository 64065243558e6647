// Whatever is lost, repeated or reordered, and whenever the host forces a
// frame out, every NAL unit the sink receives as complete is byte-identical
// to one that was sent with the header it carries; and every unit whose
// packets all arrived does reach the sink complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "media_stream.h"
#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

struct Arrival {
  Bytes datagram;
  uint32_t time_ms;
};

struct Channel {
  int loss_percent;
  int repeat_percent;
  int reorder_depth;  // how far a datagram may move forward
};

// The frame's media and parity through a lossy channel; marks in `arrived`
// which media packets got through at least once.
std::vector<Arrival> Transmit(const Frame& f, const Channel& ch, uint32_t time_ms, Rng& rng,
                              std::vector<bool>& arrived) {
  std::vector<Arrival> out;
  arrived.assign(f.media.size(), false);
  auto send = [&](const Bytes& d, bool* mark) {
    if (RandomInt(rng, 0, 99) < ch.loss_percent) return;
    if (mark != nullptr) *mark = true;
    out.push_back({d, time_ms});
    if (RandomInt(rng, 0, 99) < ch.repeat_percent) out.push_back({d, time_ms});
  };
  for (size_t i = 0; i < f.media.size(); ++i) {
    bool got = false;
    send(f.media[i], &got);
    arrived[i] = got;
  }
  for (const Bytes& p : f.fec) send(p, nullptr);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    size_t j = std::min(out.size() - 1, i + static_cast<size_t>(RandomInt(rng, 0, ch.reorder_depth)));
    std::swap(out[i], out[j]);
  }
  return out;
}

// A unit whose packets all arrived must have been delivered complete.
void ExpectIntactUnitDelivered(const Receiver& rx, const SentUnit& u) {
  EXPECT_TRUE(ExpectedDeliveries::DeliveredWhole(rx, u))
      << "unit at seq " << u.first_seq << " arrived whole but was not delivered complete";
}

void RunStream(uint32_t seed) {
  Rng rng(seed * 2654435761u);
  StreamShape shape;
  MediaStream stream(seed, shape);
  Channel ch{RandomInt(rng, 0, 30), RandomInt(rng, 0, 10), RandomInt(rng, 0, 6)};
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " loss " << ch.loss_percent << "% repeat "
                                    << ch.repeat_percent << "% reorder " << ch.reorder_depth);
  Receiver rx;
  ExpectedDeliveries expected;
  std::vector<SentUnit> intact;
  std::vector<uint32_t> frame_ts;
  for (int frame = 0; frame < 40; ++frame) {
    Frame f = stream.NextFrame(static_cast<FecScheme>(RandomInt(rng, 0, 2)));
    frame_ts.push_back(f.ts);
    std::vector<bool> arrived;
    uint32_t now = 1000 + 33u * static_cast<uint32_t>(frame);
    for (const Arrival& a : Transmit(f, ch, now, rng, arrived)) rx.Input(a.datagram, a.time_ms);
    size_t at = 0;
    for (const SentUnit& u : f.units) {
      expected.Add(u);
      bool all = std::all_of(arrived.begin() + static_cast<long>(at),
                             arrived.begin() + static_cast<long>(at + u.packets), [](bool b) { return b; });
      if (all) intact.push_back(u);
      at += u.packets;
    }
    if (frame >= 2 && RandomInt(rng, 0, 3) == 0) rx.Handover(frame_ts[static_cast<size_t>(frame - 2)]);
    DropTraceLines();
  }
  for (const Delivery& d : rx.deliveries()) {
    if (d.type != packet_type_complete) continue;
    EXPECT_TRUE(expected.Matches(d.seq, d.payload))
        << "complete delivery at seq " << d.seq << " (" << d.payload.size() << " bytes) matches no sent unit";
  }
  for (const SentUnit& u : intact) ExpectIntactUnitDelivered(rx, u);
}

TEST(DeliveryIntegrityProperty, CompleteUnitsAreTheSentOnesWhateverTheChannel) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    RunStream(seed);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace tevrtp_robust
