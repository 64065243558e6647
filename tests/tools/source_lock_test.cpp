// Which source a receiver takes, and what it drops before the session.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "datagram_gate.h"
#include "source_lock.h"

namespace hostkit {
namespace {

constexpr uint32_t kStream = 0x7E5E1001;
constexpr uint32_t kStranger = 0x0BADF00D;

Bytes Rtp(uint32_t ssrc, uint16_t seq, uint8_t pt = 98, size_t payload = 20) {
  Bytes p = {0x80, pt, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 0,
             static_cast<uint8_t>(ssrc >> 24), static_cast<uint8_t>(ssrc >> 16), static_cast<uint8_t>(ssrc >> 8),
             static_cast<uint8_t>(ssrc)};
  p.resize(p.size() + payload, static_cast<uint8_t>(seq));
  return p;
}

SourceLock::Verdict Offer(SourceLock& lock, uint32_t ssrc, uint16_t seq, size_t payload = 20) {
  const Bytes p = Rtp(ssrc, seq, 98, payload);
  return lock.Offer(ssrc, seq, p.data(), p.size());
}

// Arrival orders: each case lists (ssrc, seq) in order and says whom the
// lock takes and how many of the stream's packets reach the session.
struct LockCase {
  const char* name;
  std::optional<uint32_t> named;
  std::vector<std::pair<uint32_t, uint16_t>> arrivals;
  std::optional<uint32_t> taken;
  int passed;        // kPass verdicts plus released packets
  int64_t other;     // counted as another source
};

const LockCase kLockCases[] = {
    {"one stranger's datagram first does not take over",
     std::nullopt,
     {{kStranger, 9}, {kStream, 100}, {kStream, 101}, {kStream, 102}, {kStream, 103}, {kStream, 104}},
     kStream, 5, 1},
    {"strangers interleaved with the stream",
     std::nullopt,
     {{kStream, 100}, {kStranger, 1}, {kStream, 101}, {kStranger + 1, 1}, {kStream, 102}, {kStream, 103},
      {kStranger, 2}},
     kStream, 4, 3},
    {"a stream whose order breaks proves itself later, holding what came",
     std::nullopt,
     {{kStream, 10}, {kStream, 12}, {kStream, 11}, {kStream, 13}, {kStream, 14}, {kStream, 15}, {kStream, 16}},
     kStream, 7, 0},
    {"losses within a run do not break it",
     std::nullopt,
     {{kStream, 10}, {kStream, 12}, {kStream, 15}, {kStream, 16}, {kStream, 17}},
     kStream, 5, 0},
    {"a jump of more than the step starts again",
     std::nullopt,
     {{kStream, 10}, {kStream, 11}, {kStream, 11 + 65}, {kStream, 77}, {kStream, 78}, {kStream, 79}},
     kStream, 6, 0},
    {"a step back starts again",
     std::nullopt,
     {{kStream, 10}, {kStream, 11}, {kStream, 12}, {kStream, 11}},
     std::nullopt, 0, 0},
    {"too few packets in order: nothing taken",
     std::nullopt,
     {{kStream, 1}, {kStream, 2}, {kStream, 3}, {kStranger, 4}, {kStranger, 5}},
     std::nullopt, 0, 0},
    {"a named source passes from its first packet",
     kStream,
     {{kStream, 7}, {kStranger, 1}, {kStranger, 2}, {kStranger, 3}, {kStranger, 4}, {kStranger, 5}},
     kStream, 1, 5},
    {"a stranger that proves itself first wins unless the source is named",
     std::nullopt,
     {{kStranger, 1}, {kStranger, 2}, {kStranger, 3}, {kStranger, 4}, {kStream, 1}},
     kStranger, 4, 1},
};

TEST(SourceLock, TakesTheNamedSourceOrTheFirstThatProvesItself) {
  for (const LockCase& c : kLockCases) {
    SourceLock lock(c.named);
    int passed = 0;
    for (const auto& a : c.arrivals) {
      if (Offer(lock, a.first, a.second) == SourceLock::Verdict::kPass) passed += 1;
      passed += static_cast<int>(lock.TakeReleased().size());
    }
    EXPECT_EQ(lock.locked(), c.taken.has_value()) << c.name;
    if (c.taken) {
      EXPECT_EQ(lock.ssrc(), *c.taken) << c.name;
    }
    EXPECT_EQ(passed, c.passed) << c.name;
    EXPECT_EQ(lock.other_source(), c.other) << c.name;
  }
}

TEST(SourceLock, HeldPacketsComeOutInArrivalOrderBeforeTheProof) {
  SourceLock lock;
  for (uint16_t seq = 500; seq < 503; ++seq) ASSERT_EQ(Offer(lock, kStream, seq), SourceLock::Verdict::kHeld);
  EXPECT_EQ(lock.pending(), 3);
  ASSERT_EQ(Offer(lock, kStream, 503), SourceLock::Verdict::kPass);
  const std::vector<Bytes> released = lock.TakeReleased();
  ASSERT_EQ(released.size(), 3u);
  for (size_t i = 0; i < released.size(); ++i) EXPECT_EQ(released[i], Rtp(kStream, static_cast<uint16_t>(500 + i)));
  EXPECT_TRUE(lock.TakeReleased().empty()) << "released once";
  EXPECT_EQ(lock.pending(), 0);
}

// A flood of forged sources, one datagram each, among the stream's first
// packets: the stream still proves itself, and what the flood leaves held
// never exceeds the caps. A stream's packets come back to back within a
// frame; fewer new sources than the table holds come between two of them.
TEST(SourceLock, AFloodOfOnePacketSourcesNeitherWinsNorGrows) {
  SourceLock lock;
  uint32_t forged = 1;
  int64_t flood = 0;
  const int between = static_cast<int>(SourceLock::kMaxCandidates) - 2;
  for (uint16_t seq = 0; seq < SourceLock::kProofRun; ++seq) {
    for (int k = 0; k < between; ++k, ++flood) {
      Offer(lock, forged++, static_cast<uint16_t>(k), 1400);
      ASSERT_LE(lock.pending(), static_cast<int64_t>(SourceLock::kMaxCandidates * SourceLock::kMaxHeldPackets));
    }
    Offer(lock, kStream, seq);
  }
  ASSERT_TRUE(lock.locked());
  EXPECT_EQ(lock.ssrc(), kStream);
  EXPECT_EQ(lock.TakeReleased().size(), static_cast<size_t>(SourceLock::kProofRun - 1));
  EXPECT_EQ(lock.other_source() + lock.unproven(), flood) << "every forged datagram is counted once";
  for (int k = 0; k < 100000; ++k) Offer(lock, forged++, 1, 1400);
  EXPECT_EQ(lock.other_source() + lock.unproven(), flood + 100000);
  EXPECT_EQ(lock.pending(), 0) << "nothing is held once a source is taken";
}

// Before a lock, a flood of new sources only ever holds the table's worth.
TEST(SourceLock, HeldBytesStayWithinTheCapsWhateverComes) {
  SourceLock lock;
  for (uint32_t k = 0; k < 20000; ++k) {
    Offer(lock, 1 + k % 997, static_cast<uint16_t>(k * 7), 9000);
    ASSERT_LE(lock.pending(), static_cast<int64_t>(SourceLock::kMaxCandidates * SourceLock::kMaxHeldPackets));
  }
  EXPECT_FALSE(lock.locked());
  EXPECT_EQ(lock.pending() + lock.unproven(), 20000) << "each datagram held or counted";
}

TEST(SourceLock, LargePacketsGiveWayToStayWithinTheByteCap) {
  SourceLock lock;
  const size_t big = SourceLock::kMaxHeldBytes / 2 + 1;
  EXPECT_EQ(Offer(lock, kStream, 1, big), SourceLock::Verdict::kHeld);
  EXPECT_EQ(Offer(lock, kStream, 2, big), SourceLock::Verdict::kHeld);
  EXPECT_EQ(lock.pending(), 1) << "two do not fit: the older gives way";
  EXPECT_EQ(lock.unproven(), 1);
  Offer(lock, kStream, 3);
  EXPECT_EQ(Offer(lock, kStream, 4), SourceLock::Verdict::kPass) << "the packet given up still counts in the run";
  const std::vector<Bytes> released = lock.TakeReleased();
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[0], Rtp(kStream, 2, 98, big));
}

TEST(SourceLock, SsrcTextForms) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {{"2120093697", true, kStream}, {"0x7E5E1001", true, kStream}, {"0", true, 0},
               {"0xffffffff", true, 0xFFFFFFFFu}, {"4294967296", false, 0}, {"0x100000000", false, 0},
               {"-1", false, 0}, {"12ab", false, 0}, {"0x", false, 0}, {"", false, 0}, {" 5", false, 0}};
  for (const auto& c : cases) {
    uint32_t v = 12345;
    std::string error;
    EXPECT_EQ(ParseSsrc(c.text, "ssrc", v, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_NE(error.find("--ssrc"), std::string::npos) << c.text;
    }
  }
}

// What the gate lets through, datagram by datagram, after the stream has
// proved itself.
TEST(DatagramGate, SortsByTypeAndSourceAndCountsTheRest) {
  DatagramGate gate(std::nullopt, true);
  using Route = DatagramGate::Route;
  const Bytes early_fec = Rtp(kStream, 900, 111);
  EXPECT_EQ(gate.Sort(early_fec.data(), early_fec.size()), Route::kDropped) << "FEC before the media";
  for (uint16_t seq = 0; seq < SourceLock::kProofRun; ++seq) {
    const Bytes p = Rtp(kStream, seq);
    gate.Sort(p.data(), p.size());
  }
  ASSERT_TRUE(gate.locked());
  EXPECT_EQ(gate.TakeReleased().size(), static_cast<size_t>(SourceLock::kProofRun - 1));
  const struct {
    const char* name;
    Bytes bytes;
    Route route;
  } cases[] = {
      {"media of the stream", Rtp(kStream, 10), Route::kMedia},
      {"media of a stranger", Rtp(kStranger, 10), Route::kDropped},
      {"FEC under the media SSRC", Rtp(kStream, 901, 110), Route::kFec},
      {"FEC of its own SSRC, first packet (held)", Rtp(0x7E5E1003, 1, 111), Route::kDropped},
      {"RTX, its first source", Rtp(0x7E5E1004, 1, 99), Route::kRtx},
      {"RTX of another source", Rtp(kStranger, 2, 99), Route::kDropped},
      {"an unknown payload type", Rtp(kStream, 11, 96), Route::kDropped},
      {"a runt", Bytes{0x80, 98, 0, 1}, Route::kDropped},
      {"version 1", [] { Bytes p = Rtp(kStream, 12); p[0] = 0x40; return p; }(), Route::kDropped},
  };
  for (const auto& c : cases) EXPECT_EQ(gate.Sort(c.bytes.data(), c.bytes.size()), c.route) << c.name;
  // FEC under an SSRC of its own proves itself like media does.
  Route last = Route::kDropped;
  for (uint16_t seq = 2; seq < 2 + SourceLock::kProofRun; ++seq) {
    const Bytes f = Rtp(0x7E5E1003, seq, 111);
    last = gate.Sort(f.data(), f.size());
  }
  EXPECT_EQ(last, Route::kFec);
  EXPECT_EQ(gate.TakeReleased().size(), static_cast<size_t>(SourceLock::kProofRun - 1));
  const Bytes sr_stream = {0x80, 200, 0, 6, 0x7E, 0x5E, 0x10, 0x01};
  const Bytes sr_stranger = {0x80, 200, 0, 6, 0x0B, 0xAD, 0xF0, 0x0D};
  EXPECT_TRUE(gate.AdmitRtcp(sr_stream.data(), 8));
  EXPECT_FALSE(gate.AdmitRtcp(sr_stranger.data(), 8));
  EXPECT_FALSE(gate.AdmitRtcp(sr_stream.data(), 7));
  const GateCounts n = gate.counts();
  EXPECT_EQ(n.before_lock, 1);
  EXPECT_EQ(n.other_source, 2);   // a stranger's media and its RTX
  EXPECT_EQ(n.unknown_type, 1);
  EXPECT_EQ(n.not_rtp, 2);
  EXPECT_EQ(n.unproven, 0) << "the first FEC packet of its own SSRC was held, then released";
  EXPECT_EQ(n.rtcp_other_source, 1);
  EXPECT_EQ(n.rtcp_malformed, 1);
  EXPECT_EQ(gate.SourceText(), "0x7E5E1001 (the first with 4 packets in order)");
}

TEST(DatagramGate, RtxIsNotOfTheStreamUnlessAskedFor) {
  for (const bool asked : {false, true}) {
    DatagramGate gate(kStream, asked);
    const Bytes rtx = Rtp(0x7E5E1004, 1, 99);
    EXPECT_EQ(gate.Sort(rtx.data(), rtx.size()),
              asked ? DatagramGate::Route::kRtx : DatagramGate::Route::kDropped);
    EXPECT_EQ(gate.counts().unknown_type, asked ? 0 : 1);
    EXPECT_EQ(gate.SourceText(), "0x7E5E1001 (named by --ssrc)");
  }
}

}  // namespace
}  // namespace hostkit
