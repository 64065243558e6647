// Lines written on eight threads while the host swaps its log function:
// run in the ThreadSanitizer build, where a race fails the test; in every
// build no line reaches a function after the call that replaced it returned.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "captured_lines.h"
#include "tev_log.h"
#include "tev_rtp_session.h"

namespace {

struct Sink {
  std::atomic<bool> closed{false};
  std::atomic<long> lines{0};
  std::atomic<long> late{0};  // lines after the function was replaced
};

void TEVRTP_CALL Count(void* context, int, const char*) {
  Sink* s = static_cast<Sink*>(context);
  if (s->closed.load()) s->late.fetch_add(1);
  s->lines.fetch_add(1);
}

TEST(LogFunctionThreads, SwapsWhileEightThreadsWriteLines) {
  constexpr int kThreads = 8;
  constexpr int kSwaps = 200;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&stop] {
      while (!stop.load()) CreateTevRTPSession(nullptr, nullptr, 1, 2);  // one error line
    });
  }
  std::vector<Sink> sinks(kSwaps);
  for (Sink& s : sinks) {
    SetTevRTPLogFunction(Count, &s);
    // The writers never stop before the swaps end, so a line comes.
    while (s.lines.load() == 0) std::this_thread::yield();
    SetTevRTPLogFunction(nullptr, nullptr);
    s.closed.store(true);
  }
  stop.store(true);
  for (std::thread& w : writers) w.join();
  for (const Sink& s : sinks) {
    EXPECT_EQ(s.late.load(), 0);
    EXPECT_GT(s.lines.load(), 0);
  }
  tevrtp_test::ClearTraceLines();
}

}  // namespace
