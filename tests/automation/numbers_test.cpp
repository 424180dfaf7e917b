// The number readers behind the click settings and the replayed positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "automation/numbers.h"

namespace {

// The tables compare results for exact equality, which works for infinity. NaN equals nothing,
// itself included, and therefore needs std::isnan and a check outside the table.
constexpr double inf = std::numeric_limits<double>::infinity();

// Blanks around the number, a leading sign, a bare point on either side and an exponent are all
// accepted. A value too large for a double becomes infinity and one too small becomes 0; neither
// is refused.
TEST(ReadDecimal, AcceptsTheDecimalForms) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"0", 0.0},        {"  1.5\t", 1.5},   {"+2", 2.0},       {"-3.", -3.0},
      {".5", 0.5},       {"1e3", 1000.0},    {"1E-2", 0.01},    {"-2.5e+1", -25.0},
      {"007", 7.0},      {"\n12.25 ", 12.25}, {"inf", inf},     {"-Infinity", -inf},
      {"+INF", inf},     {"1e999", inf},     {"-1e999", -inf},  {"1e-999", 0.0},
      {"0.000e99999", 0.0}, {"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const Case& c : cases) {
    std::optional<double> v = read_decimal(c.text);
    // Must stop the test on an empty result, since the next line reads the value.
    ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*v, c.value) << '"' << c.text << '"';
  }
  std::optional<double> nan = read_decimal(" NaN ");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
  ASSERT_TRUE(read_decimal("-nan").has_value());
}

// The whole text has to be a number: "12px" is refused, not read as 12, and a comma never stands
// for the decimal point.
TEST(ReadDecimal, RejectsEverythingElse) {
  for (const char* text : {"", "   ", "abc", "1,5", "2,5", "1.2.3", ".", "+", "-", "e5", "1e",
                           "1e+", "0x10", "1_000", "1 2", "--1", "+-1", "infinit", "nan1",
                           "1d", "12px"}) {
    EXPECT_FALSE(read_decimal(text).has_value()) << '"' << text << '"';
  }
}

// Builds on the same forms but needs a finite value: "1e999" is readable as a decimal, yet refused
// here because it is infinite. "-0.5" is cut to zero, and the comparison holds for negative zero
// too.
TEST(ReadWhole, CutsTowardZeroAndRefusesInfiniteAndNaN) {
  EXPECT_EQ(read_whole("12.9"), 12.0);
  EXPECT_EQ(read_whole("-3.7"), -3.0);
  EXPECT_EQ(read_whole("1e2"), 100.0);
  EXPECT_EQ(read_whole("-0.5"), 0.0);
  EXPECT_FALSE(read_whole("inf").has_value());
  EXPECT_FALSE(read_whole("-1e999").has_value());
  EXPECT_FALSE(read_whole("nan").has_value());
  EXPECT_FALSE(read_whole("12,5").has_value());
}

// A point or an exponent is refused even where the value is whole, as in "12.0" and "1e3". Both
// ends of the long long range are read exactly, and one step beyond either is refused instead of
// wrapping.
TEST(ReadInteger, OnlyWholeDecimalTexts) {
  EXPECT_EQ(read_integer(" -12 "), -12);
  EXPECT_EQ(read_integer("+7"), 7);
  EXPECT_EQ(read_integer("0042"), 42);
  EXPECT_EQ(read_integer("9223372036854775807"), std::numeric_limits<long long>::max());
  EXPECT_EQ(read_integer("-9223372036854775808"), std::numeric_limits<long long>::min());
  for (const char* text : {"", " ", "12.5", "12.0", "1e3", "abc", "+", "- 1", "1 2",
                           "9223372036854775808", "-9223372036854775809"})
    EXPECT_FALSE(read_integer(text).has_value()) << '"' << text << '"';
}

TEST(CoordScreen, EveryKindOfValueAMacroFileCanHold) {
  struct Case {
    Coord coord;
    std::optional<int> screen;
  };
  const Case cases[] = {
      {Coord(100), 100},
      {Coord(-7), -7},
      {Coord(10.9), 10},
      {Coord(-3.9), -3},
      {Coord(-12.7), -12},
      {Coord(true), 1},
      {Coord(false), 0},
      {Coord("  42 "), 42},
      {Coord("-5"), -5},
      {Coord("12.5"), std::nullopt},
      {Coord(""), std::nullopt},
      {Coord("abc"), std::nullopt},
      {Coord::unreadable(), std::nullopt},
      {Coord(inf), std::nullopt},
      {Coord(std::nan("")), std::nullopt},
      {Coord(2147483647LL), 2147483647},
      {Coord(-2147483648LL), INT32_MIN},
      {Coord(2147483648LL), std::nullopt},
      {Coord(-2147483649.5), std::nullopt},
      {Coord(2147483647.9), 2147483647},
      {Coord(1e10), std::nullopt},
      {Coord("2147483648"), std::nullopt},
      {Coord(std::numeric_limits<unsigned long long>::max()), std::nullopt},
      {Coord(5u), 5},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].coord.screen(), cases[i].screen) << "case " << i;
}

}  // namespace
