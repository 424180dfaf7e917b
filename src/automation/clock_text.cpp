#include "automation/clock_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

std::string format(const std::tm& tm, const char* pattern) {
  char buf[128];
  const std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

// Division and remainder rounding toward minus infinity, so the remainder is never
// negative (a clock set back shows a negative hour, not negative minutes).
long long floor_div(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

long long floor_mod(long long a, long long b) { return a - floor_div(a, b) * b; }

}  // namespace

LocalTimeTexts local_time_texts(double wall) {
  const std::time_t t = static_cast<std::time_t>(std::floor(wall));
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return {format(tm, "%H:%M:%S"), format(tm, "%A, %d.%m.%Y"), format(tm, "%H:%M")};
}

std::string run_time_text(long long seconds) {
  const long long hours = floor_div(seconds, 3600);
  const long long minutes = floor_div(floor_mod(seconds, 3600), 60);
  const long long secs = floor_mod(seconds, 60);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", hours, minutes, secs);
  return buf;
}

long long elapsed_seconds(double start, double now) {
  const double el = std::trunc(now - start);
  if (!(el > -9.2e18 && el < 9.2e18)) return 0;  // a clock gone wild shows 00:00:00
  return static_cast<long long>(el);
}
