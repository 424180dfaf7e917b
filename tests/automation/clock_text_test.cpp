// The texts of the clock card and the run time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "automation/clock_text.h"

namespace {

void use_utc() {
#ifdef _WIN32
  _putenv_s("TZ", "UTC0");
  _tzset();
#else
  setenv("TZ", "UTC0", 1);
  tzset();
#endif
}

TEST(RunTimeText, HoursNeverWrap) {
  struct Case {
    long long seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00:00"},       {59, "00:00:59"},       {60, "00:01:00"},
      {3661, "01:01:01"},    {86399, "23:59:59"},    {90000, "25:00:00"},
      {359999, "99:59:59"},  {360000, "100:00:00"},  {-5, "-1:59:55"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_time_text(c.seconds), c.text) << c.seconds;
}

TEST(RunTimeText, ElapsedIsCutTowardZero) {
  EXPECT_EQ(elapsed_seconds(1000.0, 1000.99), 0);
  EXPECT_EQ(elapsed_seconds(1000.5, 1090001.0), 1089000);
  EXPECT_EQ(elapsed_seconds(1000.0, 999.5), 0);
  EXPECT_EQ(elapsed_seconds(1000.0, 998.5), -1);
}

TEST(LocalTimeTexts, FormatsOneReading) {
  use_utc();
  // Friday, 15 March 2024, 09:05:07.9 UTC: the fraction is dropped, not rounded.
  LocalTimeTexts t = local_time_texts(1710493507.9);
  EXPECT_EQ(t.clock, "09:05:07");
  EXPECT_EQ(t.hm, "09:05");
  EXPECT_EQ(t.date, "Friday, 15.03.2024");
#ifndef _WIN32
  // A second before the epoch is the last of 1969 (Windows knows no time before 1970).
  EXPECT_EQ(local_time_texts(-0.5).clock, "23:59:59");
#endif
}

}  // namespace
