// Sessions on eight threads at once: each thread creates a sender and a
// receiver, packetizes frames, builds XOR and RS parity (sharing the model
// cache and the field tables with the others), loses packets the parity can
// rebuild, recovers them, forces frames out and destroys both sessions, over
// several rounds so that creation and destruction overlap too. Run in the
// ThreadSanitizer build, where any data race fails the test; in every build
// each thread must get every unit back whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "media_stream.h"
#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 10;
constexpr int kFramesPerRound = 20;

struct ThreadOutcome {
  long units = 0;
  long missing = 0;     // units not delivered complete
  long unmatched = 0;   // complete deliveries that match no sent unit
  long refused = 0;     // calls that reported a failure
};

// Media losses the frame's parity can repair: one per XOR group of 24, or
// up to the RS block's parity count.
std::vector<bool> RepairableLosses(const Frame& f, FecScheme scheme, Rng& rng) {
  std::vector<bool> lost(f.media.size(), false);
  const int n = static_cast<int>(f.media.size());
  if (scheme == FecScheme::kXor) {
    for (int start = 0; start < n; start += 24) {
      lost[static_cast<size_t>(start + RandomInt(rng, 0, std::min(24, n - start) - 1))] = true;
    }
  } else if (scheme == FecScheme::kRs) {
    for (int i = 0; i < 1 + n / 4; ++i) lost[static_cast<size_t>(RandomInt(rng, 0, n - 1))] = true;
  }
  return lost;
}

void RunRound(uint32_t seed, ThreadOutcome& out) {
  Rng rng(seed);
  StreamShape shape;
  shape.max_nal = 4000;
  shape.max_units = 4;
  shape.cross_wrap = false;  // the stamping loop would dominate the run
  MediaStream stream(seed, shape);
  Receiver rx;
  ExpectedDeliveries expected;
  for (int frame = 0; frame < kFramesPerRound; ++frame) {
    FecScheme scheme = frame % 2 == 0 ? FecScheme::kXor : FecScheme::kRs;
    Frame f = stream.NextFrame(scheme);
    std::vector<bool> lost = RepairableLosses(f, scheme, rng);
    uint32_t now = 1000 + 33u * static_cast<uint32_t>(frame);
    for (size_t i = 0; i < f.media.size(); ++i) {
      if (!lost[i] && rx.Input(f.media[i], now) != 0) ++out.refused;
    }
    for (const Bytes& p : f.fec) {
      if (rx.Input(p, now) != 0) ++out.refused;
    }
    for (const SentUnit& u : f.units) expected.Add(u);
    rx.Handover(f.ts);  // everything is whole by now: nothing left to hand over
  }
  for (const SentUnit& u : expected.units()) {
    ++out.units;
    if (!ExpectedDeliveries::DeliveredWhole(rx, u)) ++out.missing;
  }
  for (const Delivery& d : rx.deliveries()) {
    if (d.type == packet_type_complete && !expected.Matches(d.seq, d.payload)) ++out.unmatched;
  }
}

TEST(SessionThreads, EightThreadsSendReceiveAndRecoverAtOnce) {
  std::vector<ThreadOutcome> outcomes(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &outcomes, &ready] {
      // Start together, so that the first sessions and the first models are
      // made concurrently.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        RunRound(static_cast<uint32_t>(1000 * (t + 1) + round), outcomes[static_cast<size_t>(t)]);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  DropTraceLines();
  for (int t = 0; t < kThreads; ++t) {
    const ThreadOutcome& o = outcomes[static_cast<size_t>(t)];
    SCOPED_TRACE(::testing::Message() << "thread " << t);
    EXPECT_GT(o.units, 0);
    EXPECT_EQ(0, o.missing) << "of " << o.units << " units";
    EXPECT_EQ(0, o.unmatched);
    EXPECT_EQ(0, o.refused);
  }
}

}  // namespace
}  // namespace tevrtp_robust
