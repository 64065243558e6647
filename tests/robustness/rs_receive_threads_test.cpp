// Eight receiving sessions on eight threads at once, each taking a
// Reed-Solomon-protected stream with as many losses as its parity can
// repair, half the frames with their parity ahead of the media so that the
// kept RS packets are retried by every media arrival. No lock is held by
// the test around any call: the sessions share only the library's
// process-wide state (the model cache, the field tables, the kernel
// choice, the trace object). Run in the ThreadSanitizer build, where any
// data race fails the test; in every build every unit comes back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "media_stream.h"
#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

constexpr int kThreads = 8;
constexpr int kFrames = 60;

struct Planned {
  std::vector<Frame> frames;
  std::vector<std::vector<bool>> lost;  // per frame, per media packet
};

// The frames of one thread, built before the threads start so that the
// threads do nothing but receive. Losses: up to the block's parity count,
// chosen from the frame's media packets.
Planned PlanStream(uint32_t seed) {
  Planned p;
  Rng rng(seed);
  StreamShape shape;
  shape.max_nal = 5000;
  shape.max_units = 4;
  MediaStream stream(seed, shape);
  for (int i = 0; i < kFrames; ++i) {
    Frame f = stream.NextFrame(FecScheme::kRs);
    std::vector<bool> lost(f.media.size(), false);
    const int parity = static_cast<int>(f.fec.size());
    const int n = static_cast<int>(f.media.size());
    for (int k = 0; k < std::min(parity, n); ++k) lost[static_cast<size_t>(RandomInt(rng, 0, n - 1))] = true;
    p.frames.push_back(std::move(f));
    p.lost.push_back(std::move(lost));
  }
  return p;
}

struct Outcome {
  long units = 0;
  long missing = 0;
  long unmatched = 0;
  long refused = 0;
};

void Receive(const Planned& plan, Outcome& out) {
  Receiver rx;
  ExpectedDeliveries expected;
  for (size_t i = 0; i < plan.frames.size(); ++i) {
    const Frame& f = plan.frames[i];
    const uint32_t now = 1000 + 33u * static_cast<uint32_t>(i);
    const bool parityFirst = i % 2 == 1;
    if (parityFirst) {
      for (const Bytes& p : f.fec) out.refused += rx.Input(p, now) != 0;
    }
    for (size_t m = 0; m < f.media.size(); ++m) {
      if (!plan.lost[i][m]) out.refused += rx.Input(f.media[m], now) != 0;
    }
    if (!parityFirst) {
      for (const Bytes& p : f.fec) out.refused += rx.Input(p, now) != 0;
    }
    for (const SentUnit& u : f.units) expected.Add(u);
  }
  for (const SentUnit& u : expected.units()) {
    ++out.units;
    if (!ExpectedDeliveries::DeliveredWhole(rx, u)) ++out.missing;
  }
  for (const Delivery& d : rx.deliveries()) {
    if (d.type == packet_type_complete && !expected.Matches(d.seq, d.payload)) ++out.unmatched;
  }
}

TEST(RsReceiveThreads, EightSessionsOnEightThreadsRepairTheirStreams) {
  std::vector<Planned> plans;
  for (int t = 0; t < kThreads; ++t) plans.push_back(PlanStream(7000u + static_cast<uint32_t>(t)));
  std::vector<Outcome> outcomes(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &plans, &outcomes, &ready] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      Receive(plans[static_cast<size_t>(t)], outcomes[static_cast<size_t>(t)]);
    });
  }
  for (std::thread& th : threads) th.join();
  DropTraceLines();
  for (int t = 0; t < kThreads; ++t) {
    const Outcome& o = outcomes[static_cast<size_t>(t)];
    SCOPED_TRACE(::testing::Message() << "thread " << t);
    EXPECT_GT(o.units, kFrames);
    EXPECT_EQ(0, o.missing) << "of " << o.units << " units";
    EXPECT_EQ(0, o.unmatched);
    EXPECT_EQ(0, o.refused);
  }
}

}  // namespace
}  // namespace tevrtp_robust
