#include "automation/click_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "automation/numbers.h"

double interval_field(std::string_view text, double d) {
  std::string dotted(text);
  for (char& c : dotted)
    if (c == ',') c = '.';
  return read_decimal(dotted).value_or(d);
}

double interval_from_parts(double h, double m, double s, double ms) {
  const double sec = ((h * 3600 + m * 60) + s) + ms / 1000.0;
  // Written so that NaN, failing the comparison, gives the floor as well.
  return sec > 0.001 ? sec : 0.001;
}

std::optional<POINT> fixed_position(std::string_view pos, std::string_view x,
                                    std::string_view y) {
  if (pos != "fix") return std::nullopt;
  std::optional<double> fx = read_whole(x);
  std::optional<double> fy = read_whole(y);
  auto in_range = [](double v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (!fx || !fy || !in_range(*fx) || !in_range(*fy)) return std::nullopt;
  POINT p{};
  p.x = static_cast<LONG>(*fx);
  p.y = static_cast<LONG>(*fy);
  return p;
}

long long click_limit(std::string_view text) {
  std::optional<double> n = read_whole(text);
  if (!n) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double top = 9223372036854775808.0;
  if (*n >= top) return std::numeric_limits<long long>::max();
  if (*n < -top) return std::numeric_limits<long long>::min();
  return static_cast<long long>(*n);
}
