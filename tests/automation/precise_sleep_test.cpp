// Exact sleeps: never shorter than asked, whatever the timer's wake-up delays have taught.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "automation/precise_sleep.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long and short sleeps mixed, so each range of lengths learns from its own and none ends
// early for having learnt from another.
TEST(PreciseSleep, NeverEndsBeforeItsTime) {
  const PreciseSleepStats before = precise_sleep_stats();
  constexpr double lengths[] = {0.00001, 0.0002, 0.001, 0.0037, 0.02, 0.03};
  int n = 0;
  for (int round = 0; round < 10; ++round)
    for (double seconds : lengths) {
      const auto start = Clock::now();
      precise_sleep(seconds);
      const double slept = std::chrono::duration<double>(Clock::now() - start).count();
      EXPECT_GE(slept, seconds) << seconds << " s, round " << round;
      ++n;
    }
  const PreciseSleepStats after = precise_sleep_stats();
  EXPECT_EQ(after.sleeps - before.sleeps, static_cast<std::uint64_t>(n));
}

TEST(PreciseSleep, NothingToWaitReturnsAtOnceAndCountsNoSleep) {
  const PreciseSleepStats before = precise_sleep_stats();
  for (double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                         -std::numeric_limits<double>::infinity()})
    precise_sleep(seconds);
  EXPECT_EQ(precise_sleep_stats().sleeps, before.sleeps);
}

}  // namespace
