/*
 * Tests the time value and random32. The clock tests replace the system time and tick counter with
 * two globals: the first now() takes its base from the file time, and later calls add elapsed
 * ticks to it. The random32 tests compare it with the C runtime's rand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "platform.h"
#include "tev_random.h"
#include "tev_time.h"

namespace {

// Globals, because the clock lambdas in SetUp capture nothing.
std::uint64_t g_file_time = 0;
std::uint32_t g_ticks = 0;

class FakeClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the source outlives SetUp while the platform layer uses it.
    static const tevrtp::platform::ClockSource source = {
        [] { return g_file_time; }, [] { return g_ticks; }};
    tevrtp::platform::SetClockSourceForTesting(&source);
    tevrtp::ResetClockBaseForTesting();
  }
  void TearDown() override {
    tevrtp::platform::SetClockSourceForTesting(nullptr);
    // Drops the base taken from the fake clock, so it cannot reach later tests.
    tevrtp::ResetClockBaseForTesting();
  }
};

TEST_F(FakeClock, FirstNowSplitsTheFileTimeSince1970) {
  // The large constant is 1970 counted from 1601 in 100 ns units. The remainder 1234567 is
  // 123456.7 us, cut to 123456.
  g_file_time = 116444736000000000ull + 15ull * 10000000ull + 1234567ull;
  g_ticks = 777;
  _time_t t = _time_t::now();
  EXPECT_EQ(t.seconds(), 15);
  EXPECT_EQ(t.microseconds(), 123456u);
}

TEST_F(FakeClock, LaterCallsAdvanceByTheTickCounterOnly) {
  g_file_time = 116444736000000000ull + 100ull * 10000000ull;  // 100 s, 0 us
  g_ticks = 0xFFFFFF00u;                                       // wraps below
  _time_t a = _time_t::now();
  g_file_time += 50ull * 10000000ull;  // a system clock step is ignored
  // The counter wraps to 1244, yet the unsigned difference is still 1500 ms.
  g_ticks += 1500;
  _time_t b = _time_t::now();
  long long diff = (static_cast<long long>(b.seconds()) - a.seconds()) * 1000000 +
                   (static_cast<long long>(b.microseconds()) - a.microseconds());
  EXPECT_EQ(diff, 1500000);
  EXPECT_EQ(b.seconds(), 101);
  EXPECT_EQ(b.microseconds(), 500000u);
}

TEST(TimeValue, NtpFraction) {
  // The fraction is microseconds * 2^32 / 10^6, rounded down: 1 us gives 4294.97, so 4294.
  EXPECT_EQ(_time_t(0, 500000).ntp_fraction(), 2147483648u);
  EXPECT_EQ(_time_t(0, 0).ntp_fraction(), 0u);
  EXPECT_EQ(_time_t(0, 1).ntp_fraction(), 4294u);
  EXPECT_EQ(_time_t(0, 999999).ntp_fraction(), 4294963001u);
}

TEST(TimeValue, ConstructorsKeepFields) {
  _time_t zero;
  EXPECT_EQ(zero.seconds(), 0);
  EXPECT_EQ(zero.microseconds(), 0u);
  _time_t t(7, 8);
  _time_t copy(t);
  EXPECT_EQ(copy.seconds(), 7);
  EXPECT_EQ(copy.microseconds(), 8u);
}

TEST(Random32, SeedsOnceThenFollowsRand) {
  // Must precede the srand below, since seeding later would replace the sequence being compared.
  EXPECT_NE(random32(), 0u);  // first call seeds
  std::srand(12345);
  std::vector<unsigned int> expected;
  while (expected.size() < 50) {
    int r = std::rand();
    // Zeros are left out because random32 skips them.
    if (r != 0) expected.push_back(static_cast<unsigned int>(r));
  }
  std::srand(12345);
  for (unsigned int e : expected) ASSERT_EQ(random32(), e);  // no second srand
}

TEST(Random32, ConcurrentFirstCallsAreSafeAndNonzero) {
  std::vector<std::thread> threads;
  std::vector<unsigned int> values(8);
  // Each thread writes its own element of a vector that is already full size, so no lock is
  // needed.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&values, i] { values[i] = random32(); });
  for (auto& t : threads) t.join();
  for (unsigned int v : values) {
    EXPECT_NE(v, 0u);
    EXPECT_LE(v, static_cast<unsigned int>(RAND_MAX));
  }
}

}  // namespace
