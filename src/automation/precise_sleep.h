// Sleeping for short, exact times: the click interval goes down to 1 ms.
#pragma once

#include <cstdint>

// Sleeps the calling thread for `seconds` (nothing for 0 or less). The thread sleeps in the
// platform's finest timer (a monotonic clock_nanosleep on Linux, with the timer slack cut to
// the minimum and the shortest scheduler slice asked for, so that it runs as soon as it
// wakes; a high-resolution waitable timer on Windows, where Sleep would round every call up
// to the 15.6 ms system tick) until shortly before the end, and spins on the monotonic clock
// for the rest. How long before the end it wakes follows the wake-up delays the process has
// met so far for sleeps of about that length (a little more than is usual for them, at most
// 0.5 ms), so the sleep ends on time while spinning little; a wake-up later than that ends
// it late, and makes the next ones wake earlier.
void precise_sleep(double seconds);

// What the sleeps of the whole process have cost and how exact they were, since it started.
struct PreciseSleepStats {
  std::uint64_t sleeps = 0;
  std::uint64_t spun_ns = 0;  // time spent spinning: the CPU the exactness costs
  std::uint64_t late = 0;     // sleeps whose timer woke after their end
  std::uint64_t late_ns = 0;  // by how much, all together
};
PreciseSleepStats precise_sleep_stats();
