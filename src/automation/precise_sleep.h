// Sleeping for short, exact times: the click interval goes down to 1 ms.
#pragma once

// Sleeps the calling thread for `seconds` (nothing for 0 or less) with the finest timer the
// platform has: a monotonic clock_nanosleep with the thread's timer slack cut to the
// minimum on Linux, a high-resolution waitable timer on Windows, where Sleep would round
// every call up to the 15.6 ms system tick.
void precise_sleep(double seconds);
