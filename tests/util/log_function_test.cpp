// The host's log function, through the shared library's exports: lines of
// every level reach it whole and skip the trace library; a null function
// gives them back to the trace library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_lines.h"
#include "tev_log.h"
#include "tev_rtp_session.h"

namespace {

struct Got {
  int level;
  std::string text;
  bool operator==(const Got& o) const { return level == o.level && text == o.text; }
};

void TEVRTP_CALL Collect(void* context, int level, const char* text) {
  static_cast<std::vector<Got>*>(context)->push_back(Got{level, text});
}

// Four lines: an error, a warning, an info line for an unknown payload
// type, and the info line of the session's statistics when it goes.
void WriteOneLineOfEachLevel() {
  CreateTevRTPSession(nullptr, nullptr, 1, 2);
  ITevRTPSession* s = nullptr;
  CreateTevRTPSession(&s, nullptr, 1, 3);
  CreateTevRTPSession(&s, nullptr, 1, 2);
  unsigned char datagram[12] = {0x80, 77, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  s->InputReceivedData(datagram, 12, 0);
  DestroyTevRTPSession(s);
}

TEST(LogFunction, TakesEveryLineInsteadOfTheTraceLibrary) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  tevrtp_test::ClearTraceLines();
  std::vector<Got> got;
  SetTevRTPLogFunction(Collect, &got);
  WriteOneLineOfEachLevel();
  SetTevRTPLogFunction(nullptr, nullptr);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (Got{0, "TEV Error: [TevRtp]: CreateTevRTPSession invalid parameter, session = 0x0"}));
  EXPECT_EQ(got[1], (Got{1, "TEV Warning: [TevRtp]: CreateTevRTPSession rtp version isn't support, version = 3"}));
  EXPECT_EQ(got[2].level, 2);
  EXPECT_EQ(got[2].text.rfind("TEV Info: [TevRtp]: CMMRTPSessionBase::InputReceivedData payload type is unknown", 0),
            0u);
  EXPECT_EQ(got[3].text.rfind("TEV Info: [TevRtp]: CMMRTPSessionBase::displayStatisticInfo", 0), 0u);
  EXPECT_TRUE(tevrtp_test::TakeTraceLines().empty());
}

TEST(LogFunction, NullGivesTheLinesBackToTheTraceLibrary) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  std::vector<Got> got;
  SetTevRTPLogFunction(Collect, &got);
  SetTevRTPLogFunction(nullptr, &got);
  tevrtp_test::ClearTraceLines();
  WriteOneLineOfEachLevel();
  EXPECT_TRUE(got.empty());
  const std::vector<tevrtp_test::CapturedLine> lines = tevrtp_test::TakeTraceLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], (tevrtp_test::CapturedLine{
                          1, "TEV Warning: [TevRtp]: CreateTevRTPSession rtp version isn't support, version = 3"}));
}

TEST(LogFunction, AReplacedFunctionGetsNothingMore) {
  std::vector<Got> first, second;
  SetTevRTPLogFunction(Collect, &first);
  CreateTevRTPSession(nullptr, nullptr, 1, 2);
  SetTevRTPLogFunction(Collect, &second);
  WriteOneLineOfEachLevel();
  SetTevRTPLogFunction(nullptr, nullptr);
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(second.size(), 4u);
  tevrtp_test::ClearTraceLines();
}

}  // namespace
