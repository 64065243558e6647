// FEC blocks that run over several frames: the span rule alone, and the
// sender's blocks over a real session against every frame's deadline.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "block_span.h"
#include "media_sender.h"
#include "tev_rtp_session.h"

namespace hostkit {
namespace {

TEST(AutoSpanFrames, FitsTheLastFrameBeforeTheFirstFrameIsDue) {
  struct Case {
    double interval_ms, latency_ms, delay_ms;
    int frames;
  };
  const Case cases[] = {
      {40, 200, 20, 5},     // 4 more frames: 160 + 20 + 10 <= 200
      {40, 190, 20, 5},     // exactly fits: 160 + 30 = 190
      {40, 189, 20, 4},
      {40, 70, 20, 2},
      {40, 69, 20, 1},
      {40, 30, 20, 1},      // no room beyond the frame itself
      {40, 5, 20, 1},       // not even that: still one frame, never zero
      {1000.0 / 240, 4000, 0, kMaxSpanFrames},
      {0, 200, 20, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutoSpanFrames(c.interval_ms, c.latency_ms, c.delay_ms), c.frames)
        << c.interval_ms << " ms frames, latency " << c.latency_ms << ", delay " << c.delay_ms;
  }
}

TEST(ParseSpan, AutoOrAWholeNumberOfFrames) {
  int frames = -1;
  std::string error;
  EXPECT_TRUE(ParseSpan("auto", frames, error));
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(ParseSpan("1", frames, error));
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(ParseSpan("64", frames, error));
  EXPECT_EQ(frames, 64);
  for (const char* bad : {"0", "65", "", "-1", "4x", "Auto", "1000"}) {
    error.clear();
    EXPECT_FALSE(ParseSpan(bad, frames, error)) << bad;
    EXPECT_NE(error.find("--fec-span must be auto or a whole number of frames from 1 to 64"), std::string::npos);
  }
}

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};

Bytes Slice(size_t size) {
  Bytes b(size, 0x33);
  b[0] = 0x41;
  return b;
}

struct SpanCase {
  const char* name;
  FecScheme fec;
  SpanRule rule;
  int64_t interval_us;
};

class SenderSpanTest : public ::testing::TestWithParam<SpanCase> {};

// Frames of 1 to 9 packets; each block's FEC leaves with the frame that
// closes it and must still arrive before the block's first frame is due.
TEST_P(SenderSpanTest, NoBlockEndsAfterAFramesDeadline) {
  const SpanCase& c = GetParam();
  ITevRTPSession* raw = nullptr;
  CreateTevRTPSession(&raw, nullptr, 0x55, 2);
  std::unique_ptr<ITevRTPSession, SessionDeleter> session(raw);
  ASSERT_NE(session, nullptr);
  MediaSender sender(session.get(), 500, c.fec);
  sender.SetSpan(c.rule, c.interval_us);
  std::map<int, int64_t> block_first_us;
  std::map<int, int> parity_seen;
  int multi_frame = 0;
  std::string error;
  for (int f = 0; f < 120; ++f) {
    std::vector<Bytes> nals = {Slice(1 + static_cast<size_t>((f * 7) % 9) * 480)};
    const int64_t send_us = f * c.interval_us;
    std::vector<Datagram> out;
    ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{0, 1}, static_cast<uint32_t>(f * 3600), out, nullptr,
                                      error, send_us))
        << error;
    if (f == 119) {
      ASSERT_TRUE(sender.Flush(out, error)) << error;
    }
    for (const Datagram& d : out) {
      ASSERT_GE(d.block, 0);
      if (!d.fec) {
        block_first_us.emplace(d.block, send_us);
        continue;
      }
      parity_seen[d.block] += 1;
      const int64_t first = block_first_us.at(d.block);
      if (send_us > first) multi_frame += 1;
      EXPECT_LE(send_us + 1000 * (c.rule.delay_ms + kRebuildMarginMs), first + 1000 * c.rule.latency_ms)
          << "block " << d.block << " opened at " << first << " us, FEC sent at " << send_us << " us";
    }
  }
  EXPECT_EQ(parity_seen.size(), block_first_us.size()) << "every block gets its FEC";
  EXPECT_GT(multi_frame, 0) << "no block ran over frames; the check proved nothing";
  for (const BlockRecord& b : sender.blocks()) {
    EXPECT_LE(b.frames, c.rule.max_frames);
    EXPECT_LE(b.media, c.fec.k);
    EXPECT_EQ(b.parity, ParityCount(c.fec, b.media));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, SenderSpanTest,
    ::testing::Values(SpanCase{"rs20_6_span5", FecScheme{FecScheme::Kind::kRs, 20, 6}, SpanRule{5, 200, 20}, 40000},
                      SpanCase{"rs40_8_span64_tight", FecScheme{FecScheme::Kind::kRs, 40, 8},
                               SpanRule{64, 120, 35}, 33333},
                      SpanCase{"xor12_span3", FecScheme{FecScheme::Kind::kXor, 12, 1}, SpanRule{3, 100, 20}, 40000},
                      SpanCase{"rs200_50_span8_slow", FecScheme{FecScheme::Kind::kRs, 200, 50},
                               SpanRule{8, 400, 50}, 100000}),
    [](const ::testing::TestParamInfo<SpanCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace hostkit
