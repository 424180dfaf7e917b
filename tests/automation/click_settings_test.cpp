// From the texts of the click settings to the values of a click run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "automation/click_settings.h"

namespace {

// Takes the four texts through the same two steps, reading each field and then adding them up, so
// a table row can hold plain texts.
double interval(const char* h, const char* m, const char* s, const char* ms) {
  return interval_from_parts(interval_field(h), interval_field(m), interval_field(s),
                             interval_field(ms));
}

TEST(ClickInterval, FieldsAddUpWithTheFloorOf1ms) {
  struct Case {
    const char *h, *m, *s, *ms;
    double seconds;
  };
  // The floor applies to the sum, not to each field: 1 s with -500 ms gives 0.5 s, while -1 s
  // alone gives 0.001. All four at "1" make 3600 + 60 + 1 + 0.001 = 3661.001.
  const Case cases[] = {
      {"0", "0", "0", "0", 0.001},
      {"0", "0", "0", "100", 0.1},
      {"0", "0", "1", "500", 1.5},
      {"0", "0", "1", "-500", 0.5},
      {"0", "0", "1,5", "0", 1.5},
      {"0", "0", "1", "1,000", 1.001},  // the comma is a decimal point, never a separator
      {"abc", "", "2", "0", 2.0},
      {"0.5", "0", "0", "0", 1800.0},
      {"1", "1", "1", "1", 3661.001},
      {"0", "0", "0", "1", 0.001},
      {"0", "0", "0", "2", 0.002},
      {"0", "0", "-1", "0", 0.001},
      {"nan", "0", "0", "0", 0.001},
      {"inf", "-inf", "0", "0", 0.001},  // NaN sum
      {"-inf", "0", "0", "0", 0.001},
      {" 1e-3 ", "0", "0", "0", 3.6},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(interval(c.h, c.m, c.s, c.ms), c.seconds)
        << c.h << " / " << c.m << " / " << c.s << " / " << c.ms;
  // Compared exactly, because EXPECT_DOUBLE_EQ would also accept the largest finite double as
  // equal to infinity.
  EXPECT_EQ(interval("0", "0", "inf", "0"), std::numeric_limits<double>::infinity());
}

TEST(ClickInterval, CommasOnlyInIntervalFields) {
  EXPECT_DOUBLE_EQ(interval_field("2,5"), 2.5);
  EXPECT_DOUBLE_EQ(interval_field("abc"), 0.0);
  EXPECT_DOUBLE_EQ(interval_field("1,2,3"), 0.0);  // two points: unreadable
  // The text that is 2.5 as an interval field is unreadable as a limit and falls back to 0.
  EXPECT_EQ(click_limit("2,5"), 0);
  EXPECT_FALSE(fixed_position("fix", "12,5", "0").has_value());
}

TEST(ClickLimit, CutTowardZeroWithFallbackZero) {
  struct Case {
    const char* text;
    long long limit;
  };
  // Finite values too large for long long stop at its ends, but "inf" and "nan" count as
  // unreadable and give 0.
  const Case cases[] = {
      {"3", 3},   {"100", 100}, {"0", 0},   {"-5", -5},   {"abc", 0},
      {"2,5", 0}, {"", 0},      {"2.9", 2}, {"1e1", 10},  {" 7 ", 7},
      {"inf", 0}, {"nan", 0},   {"-2.9", -2},
      {"1e30", std::numeric_limits<long long>::max()},
      {"-1e30", std::numeric_limits<long long>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(click_limit(c.text), c.limit) << '"' << c.text << '"';
}

TEST(FixedPosition, OnlyFixWithTwoReadableCoordinates) {
  // Cut toward zero on both sides: -20.2 becomes -20, not -21.
  std::optional<POINT> p = fixed_position("fix", "100.7", "-20.2");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 100);
  EXPECT_EQ(p->y, -20);

  // The origin is a real target, distinct from having no position, which is why the result is an
  // optional.
  p = fixed_position("fix", "0", "0");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 0);
  EXPECT_EQ(p->y, 0);

  p = fixed_position("fix", "1e2", " 3 ");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 100);
  EXPECT_EQ(p->y, 3);

  struct Case {
    const char *pos, *x, *y;
  };
  // Coordinates outside the 32-bit range are refused rather than clamped as a limit is:
  // -2147483649 is one below the smallest value. The mode is case-sensitive, so "Fix" means the
  // cursor.
  const Case at_cursor[] = {
      {"fix", "12,5", "10"}, {"fix", "", "10"},       {"fix", "10", "abc"},
      {"cur", "100", "200"}, {"Fix", "100", "200"},   {"", "1", "2"},
      {"fix", "inf", "1"},   {"fix", "1", "nan"},     {"fix", "3000000000", "1"},
      {"fix", "1", "-2147483649"},
  };
  for (const Case& c : at_cursor)
    EXPECT_FALSE(fixed_position(c.pos, c.x, c.y).has_value())
        << c.pos << " " << c.x << " " << c.y;
}

}  // namespace
