// Sleeping for short, exact times: the click interval goes down to 1 ms.
#pragma once

// Sleeps the calling thread for `seconds` (nothing for 0 or less). The thread sleeps in the
// platform's finest timer (a monotonic clock_nanosleep with the timer slack cut to the
// minimum on Linux, a high-resolution waitable timer on Windows, where Sleep would round
// every call up to the 15.6 ms system tick) until shortly before the end, and spins on the
// monotonic clock for the rest: a timer's wake-up comes tens of microseconds late, which at
// a 1 ms interval would cost several percent of the click rate.
void precise_sleep(double seconds);
