// The first draws of the session's random numbers from two threads at
// once. Labelled "thread": the thread sanitizer build runs it, and reports
// an unguarded seeding flag as a race.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "rand_draws.h"
#include "session_base.h"

namespace {

// Two threads create the first sessions of a fresh process at the same
// moment; then a session made after a known reseed must draw straight from
// it: the generator was seeded once, and never again by a later session.
void CreateFirstSessionsFromTwoThreadsThenCheck() {
  std::thread a([] { CMMRTPSessionBase s(nullptr, 1); });
  std::thread b([] { CMMRTPSessionBase s(nullptr, 2); });
  a.join();
  b.join();
  std::srand(99);
  const std::vector<int> draws = tevrtp_test::NextDraws(2);
  std::srand(99);
  CMMRTPSessionBase third(nullptr, 3);
  const bool ok = third.MediaSequenceNumber == static_cast<unsigned short>(draws[0]) &&
                  third.FECSequenceNumber == static_cast<unsigned short>(draws[1]);
  // exit, not _Exit: a thread sanitizer build turns a race report into a
  // failing exit status at exit.
  std::exit(ok ? 0 : 1);
}

TEST(SessionRandomDeathTest, FirstSessionsOfTwoThreadsSeedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreateFirstSessionsFromTwoThreadsThenCheck(), testing::ExitedWithCode(0), "");
}

}  // namespace
