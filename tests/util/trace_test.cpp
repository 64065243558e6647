// Trace lines: their form, the fixed threshold, and the one trace object.
#include <gtest/gtest.h>

#include <string>

#include "captured_lines.h"
#include "trace_line.h"

namespace {

using tevrtp_test::CapturedLine;
using tevrtp_test::TakeTraceLines;

// The state level ("TEV State: "), which the library never emits.
constexpr int kStateLevel = 3;

// The captured level comes from the entry point that was called, 0 for OVTERRORA up to 2 for
// OVTINFOA, so comparing whole lines checks the routing as well as the prefix and text.
TEST(Trace, LinesReachTheLoadedTraceLibraryByLevel) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  tevrtp_test::ClearTraceLines();
  TEV_ERROR << "CMMRTPSessionBase::setPacketHeader invalid parameter, packet = " << static_cast<void*>(nullptr);
  TEV_WARNING << "CreateTevRTPSession rtp version isn't support, version = " << 3;
  TEV_INFO << "value = " << 4294967295u;
  std::vector<CapturedLine> expected = {
      {0, "TEV Error: [TevRtp]: CMMRTPSessionBase::setPacketHeader invalid parameter, packet = 0x0"},
      {1, "TEV Warning: [TevRtp]: CreateTevRTPSession rtp version isn't support, version = 3"},
      {2, "TEV Info: [TevRtp]: value = 4294967295"},
  };
  EXPECT_EQ(TakeTraceLines(), expected);
}

TEST(Trace, ThresholdIsTwoAndStateLevelIsDropped) {
  static_assert(tevrtp::kTraceLevel == 2, "error, warning and info lines are all written");
  EXPECT_TRUE(tevrtp::TraceEnabled(TRACE_LEVEL_INFO));
  EXPECT_FALSE(tevrtp::TraceEnabled(kStateLevel));
  tevrtp_test::ClearTraceLines();
  // Output is called directly here, without the macro, so the level must be refused inside Output
  // too. 7 lies beyond the capturing library's four levels.
  CTevTrace::Instance()->Output(kStateLevel, "TEV State: dropped");
  CTevTrace::Instance()->Output(7, "dropped too");
  EXPECT_TRUE(TakeTraceLines().empty());
}

TEST(Trace, SuppressedLineDoesNotEvaluateItsValues) {
  int evaluated = 0;
  auto value = [&] { return ++evaluated; };
  // The macro has to skip the whole streaming expression, not just the output. Callers can then
  // stream costly values at a suppressed level for free, but must not rely on their side effects.
  TEV_TRACE(kStateLevel) << value();
  EXPECT_EQ(evaluated, 0);
}

TEST(Trace, FormatCharactersInALineArePassedVerbatim) {
  tevrtp_test::ClearTraceLines();
  // The capturing library formats what it receives with vsnprintf. If the line were passed as the
  // format itself, %s and %d would read arguments that do not exist.
  TEV_WARNING << "100% %s %d";
  auto lines = TakeTraceLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "TEV Warning: [TevRtp]: 100% %s %d");
}

TEST(Trace, InstanceIsOneObject) {
  EXPECT_EQ(CTevTrace::Instance(), CTevTrace::Instance());
}

}  // namespace
