// The texts the clock timer shows.
#pragma once

#include <string>

// One reading of the local time, formatted for the clock card and the schedule.
struct LocalTimeTexts {
  std::string clock;  // "%H:%M:%S"
  std::string date;   // "%A, %d.%m.%Y", weekday in the process's locale
  std::string hm;     // "%H:%M", what a schedule target must equal
};

// The local time of `wall` (seconds since the epoch, fraction dropped).
LocalTimeTexts local_time_texts(double wall);

// The run time of `seconds` whole seconds as H:MM:SS with at least two digits per part;
// hours do not wrap (25:00:00, 100:00:00).
std::string run_time_text(long long seconds);

// The whole seconds from `start` to `now`, cut toward zero.
long long elapsed_seconds(double start, double now);
