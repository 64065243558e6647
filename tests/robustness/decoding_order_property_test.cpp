// Decoding-order release over seeded random streams: frames of single,
// STAP-A and FU-A units with XOR or RS parity, media lost as the parity can
// repair and delivered out of order within each frame, the parity last.
// With decoding order every unit must reach the sink whole, each frame's
// units in sequence order, every frame whole; without it the same streams
// show that the order really is tested (some frame comes out of order).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "media_stream.h"
#include "stream_harness.h"
#include "tev_rtp_session_options.h"

namespace tevrtp_robust {
namespace {

constexpr int kFrames = 40;

struct Outcome {
  long units = 0;
  long wrongOrFalse = 0;   // complete deliveries that match no sent unit
  long outOfOrder = 0;     // frames whose units came out of sequence order
  long framesIncomplete = 0;
  long delivered = 0;
};

Outcome ReceiveStream(uint32_t seed, bool ordered) {
  Rng rng(seed);
  StreamShape shape;
  shape.max_nal = 4000;
  shape.max_units = 5;
  shape.cross_wrap = seed % 2 == 0;
  MediaStream stream(seed, shape);
  TevRTPSessionOptions o;
  InitTevRTPSessionOptions(&o);
  o.sourceId = 0x3131;
  o.decodingOrder = ordered ? 1 : 0;
  RecordingSink sink;
  ITevRTPSession* rx = nullptr;
  EXPECT_EQ(CreateTevRTPSessionWithOptions(&rx, &sink, &o), 0);
  Outcome out;
  if (rx == nullptr) return out;
  ExpectedDeliveries expected;
  std::vector<uint32_t> stamps;
  for (int i = 0; i < kFrames; ++i) {
    const FecScheme scheme = i % 2 == 0 ? FecScheme::kXor : FecScheme::kRs;
    Frame f = stream.NextFrame(scheme);
    std::vector<size_t> order(f.media.size());
    for (size_t m = 0; m < order.size(); ++m) order[m] = m;
    // One loss the parity repairs (XOR covers 24 packets), arrival shuffled.
    const size_t lost = static_cast<size_t>(RandomInt(rng, 0, static_cast<int>(std::min<size_t>(24, order.size())) - 1));
    std::shuffle(order.begin(), order.end(), rng);
    const unsigned int now = 1000 + 33u * static_cast<unsigned int>(i);
    for (size_t m : order) {
      if (m != lost) rx->InputReceivedData(f.media[m].data(), static_cast<int>(f.media[m].size()), now);
    }
    for (Bytes& p : f.fec) rx->InputReceivedData(p.data(), static_cast<int>(p.size()), now);
    for (const SentUnit& u : f.units) expected.Add(u);
    out.units += static_cast<long>(f.units.size());
    stamps.push_back(f.ts);
  }
  for (uint32_t ts : stamps) out.framesIncomplete += TevRTPIsFrameComplete(rx, ts) == 1 ? 0 : 1;
  std::map<uint32_t, uint16_t> lastSeq;
  std::map<uint32_t, bool> wrong;
  for (const Delivery& d : sink.deliveries) {
    ++out.delivered;
    if (d.type != packet_type_complete || !expected.Matches(d.seq, d.payload)) ++out.wrongOrFalse;
    auto at = lastSeq.find(d.ts);
    if (at != lastSeq.end() && static_cast<int16_t>(static_cast<uint16_t>(d.seq - at->second)) < 0) wrong[d.ts] = true;
    lastSeq[d.ts] = d.seq;
  }
  out.outOfOrder = static_cast<long>(wrong.size());
  DestroyTevRTPSession(rx);
  return out;
}

TEST(DecodingOrderProperty, EveryFrameComesWholeAndInSequenceOrder) {
  long unorderedFrames = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const Outcome o = ReceiveStream(seed, true);
    EXPECT_GT(o.units, kFrames);
    EXPECT_EQ(o.wrongOrFalse, 0);
    EXPECT_EQ(o.outOfOrder, 0);
    EXPECT_EQ(o.framesIncomplete, 0);
    EXPECT_GE(o.delivered, o.units);  // a STAP-A unit delivers each of its NAL units
    unorderedFrames += ReceiveStream(seed, false).outOfOrder;
  }
  EXPECT_GT(unorderedFrames, 0) << "the streams never deliver out of order: the test would show nothing";
  DropTraceLines();
}

}  // namespace
}  // namespace tevrtp_robust
