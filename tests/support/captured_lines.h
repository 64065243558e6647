// Access to the lines caught by the capturing trace library that sits beside
// the test executables (the same file the library itself loads).
#ifndef TEVRTP_TESTS_CAPTURED_LINES_H
#define TEVRTP_TESTS_CAPTURED_LINES_H

#include <string>
#include <vector>

namespace tevrtp_test {

struct CapturedLine {
  int level;  // 0 error, 1 warning, 2 info
  std::string text;
  bool operator==(const CapturedLine& o) const { return level == o.level && text == o.text; }
};

// True when the capturing library could be loaded from the executable's
// directory; every other call fails the current test when it is not.
bool TraceCaptureAvailable();
// Every line caught since the last clear, in order; then clears them.
std::vector<CapturedLine> TakeTraceLines();
// The texts only, in order; then clears them.
std::vector<std::string> TakeTraceTexts();
void ClearTraceLines();

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_CAPTURED_LINES_H
