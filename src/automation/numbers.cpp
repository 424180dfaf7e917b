/*
 * Turns typed text and macro coordinates into numbers, giving none for text of the wrong form.
 * read_decimal checks the form by hand, lets from_chars compute the value and asks overflows when
 * the result does not fit a double; read_whole cuts that result. read_integer stays in integer
 * arithmetic throughout, and Coord::screen uses it for texts.
 */
#include "automation/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Only `a` is folded, and only A to Z, so `lower` must already be in lower case.
bool equals_nocase(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Order of magnitude of a checked mantissa/exponent pair whose value from_chars could not
// hold: above zero it overflowed, otherwise it underflowed.
bool overflows(std::string_view int_digits, std::string_view frac_digits,
               std::string_view exp_digits, bool exp_negative) {
  long long exp = 0;
  for (char c : exp_digits) {
    exp = exp * 10 + (c - '0');
    if (exp > 1'000'000'000) break;  // far past any double either way
  }
  if (exp_negative) exp = -exp;
  // The value lies below 10^(order + exp) and at or above a tenth of that. "1e400" has order 1 and
  // gives 401, an overflow; ".001e-400" has order -2 and gives -402, an underflow.
  long long order = 0;
  std::size_t lead = int_digits.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    order = static_cast<long long>(int_digits.size() - lead);
  } else {
    lead = frac_digits.find_first_not_of('0');
    if (lead == std::string_view::npos) return false;  // zero
    order = -static_cast<long long>(lead);
  }
  return order + exp > 0;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    // from_chars takes no leading plus, so the sign comes off here and is multiplied back at the
    // end, which also keeps "-0" negative. A second sign fails the digit check below.
    s.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_nocase(s, "inf") || equals_nocase(s, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (equals_nocase(s, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

  // Check the shape ourselves: from_chars alone would accept a prefix and hex-like forms.
  std::size_t i = 0;
  const std::size_t int_begin = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  std::string_view int_digits = s.substr(int_begin, i - int_begin);
  std::string_view frac_digits;
  if (i < s.size() && s[i] == '.') {
    const std::size_t frac_begin = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    frac_digits = s.substr(frac_begin, i - frac_begin);
  }
  // "5." and ".5" pass; "." and "e5" have no mantissa digit and stop here.
  if (int_digits.empty() && frac_digits.empty()) return std::nullopt;
  std::string_view exp_digits;
  bool exp_negative = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
    const std::size_t exp_begin = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    exp_digits = s.substr(exp_begin, i - exp_begin);
    if (exp_digits.empty()) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars leaves `value` untouched in this case and does not say which way it missed, so the
  // digits decide.
  if (ec == std::errc::result_out_of_range) {
    value = overflows(int_digits, frac_digits, exp_digits, exp_negative)
                ? std::numeric_limits<double>::infinity()
                : 0.0;
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return sign * value;
}

std::optional<double> read_whole(std::string_view text) {
  std::optional<double> v = read_decimal(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::trunc(*v);
}

std::optional<long long> read_integer(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate as a negative number so that the most negative long long fits.
  long long n = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    const int d = c - '0';
    // The division rounds toward zero, which makes the limit exact: with n at -922337203685477580
    // a next digit 8 still fits, and 9 is refused before the multiplication could overflow.
    if (n < (std::numeric_limits<long long>::min() + d) / 10) return std::nullopt;
    n = n * 10 - d;
  }
  if (!negative) {
    // The lowest long long has no positive counterpart, so 9223372036854775808 is read only with a
    // minus sign.
    if (n == std::numeric_limits<long long>::min()) return std::nullopt;
    n = -n;
  }
  return n;
}

std::optional<int> Coord::screen() const {
  std::optional<double> whole;
  if (const bool* b = std::get_if<bool>(&value_)) {
    whole = *b ? 1.0 : 0.0;
  } else if (const long long* n = std::get_if<long long>(&value_)) {
    if (*n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
    return static_cast<int>(*n);
  } else if (const double* d = std::get_if<double>(&value_)) {
    // Cut before the range check, so 2147483647.9 still passes as 2147483647.
    if (std::isfinite(*d)) whole = std::trunc(*d);
  } else if (const std::string* s = std::get_if<std::string>(&value_)) {
    // A text gets the stricter reader: "12.5" gives none, though the number 12.5 gives 12.
    std::optional<long long> n = read_integer(*s);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
    return static_cast<int>(*n);
  }
  if (!whole || *whole < INT32_MIN || *whole > INT32_MAX) return std::nullopt;
  return static_cast<int>(*whole);
}
