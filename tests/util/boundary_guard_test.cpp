#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary_guard.h"
#include "captured_lines.h"

namespace {

using tevrtp::GuardedCall;
using tevrtp_test::CapturedLine;
using tevrtp_test::TakeTraceLines;

struct StoppedCase {
  const char* name;
  std::function<int()> body;
  const char* line;
};

TEST(BoundaryGuard, AnExceptionBecomesTheFailureResultAndOneErrorLine) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  // The text after "failed:" depends on what was thrown: bad_alloc gets fixed wording,
  // length_error is quoted by its own message, and an int carries no message, so it is reported as
  // unknown.
  const std::vector<StoppedCase> cases = {
      {"allocation", []() -> int { throw std::bad_alloc(); }, "TEV Error: [TevRtp]: Host::Call failed: out of memory"},
      {"standard", []() -> int { throw std::length_error("vector too long"); },
       "TEV Error: [TevRtp]: Host::Call failed: vector too long"},
      {"other", []() -> int { throw 7; }, "TEV Error: [TevRtp]: Host::Call failed: unknown exception"},
  };
  for (const StoppedCase& c : cases) {
    SCOPED_TRACE(c.name);
    tevrtp_test::ClearTraceLines();
    EXPECT_EQ(GuardedCall("Host::Call", -1, c.body), -1);
    EXPECT_EQ(TakeTraceLines(), (std::vector<CapturedLine>{{0, c.line}}));
  }
}

TEST(BoundaryGuard, ACallThatReturnsKeepsItsResultAndWritesNothing) {
  tevrtp_test::ClearTraceLines();
  EXPECT_EQ(GuardedCall("Host::Call", -1, [] { return 1; }), 1);
  // 200 does not fit a signed char, so a result passed through one would come back as -56.
  EXPECT_EQ(GuardedCall("Host::Call", static_cast<unsigned char>(0), [] { return static_cast<unsigned char>(200); }),
            200);
  int ran = 0;
  GuardedCall("Host::Call", [&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(TakeTraceLines().empty());
}

TEST(BoundaryGuard, AVoidCallStopsTheExceptionWithItsLine) {
  tevrtp_test::ClearTraceLines();
  bool after = false;
  // This form has no failure result, so the trace line is the sign of the stopped exception.
  GuardedCall("Host::Destroy", [&] {
    throw std::bad_alloc();
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_EQ(TakeTraceLines(), (std::vector<CapturedLine>{{0, "TEV Error: [TevRtp]: Host::Destroy failed: out of memory"}}));
}

}  // namespace
