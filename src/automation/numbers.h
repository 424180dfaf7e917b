// Reading numbers out of what the user typed or a macro file holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// A decimal floating-point number: white space around it, an optional sign, digits with at
// most one point (at least one digit), an optional exponent, or one of the words "inf",
// "infinity", "nan" (any case, signed or not). Anything else, the empty text included, gives
// none. Values too large for a double read as infinite, too small ones as zero.
std::optional<double> read_decimal(std::string_view text);

// read_decimal, cut toward zero; none when the text cannot be read or is infinite or NaN.
std::optional<double> read_whole(std::string_view text);

// A text that spells a whole decimal number: white space around it, an optional sign,
// digits only. None for anything else and for values beyond the range of long long.
std::optional<long long> read_integer(std::string_view text);

// One coordinate of a recorded position, as a macro event holds it. Recorded events always
// hold whole numbers; a hand-edited macro file can put any JSON value there, so the value
// may also be a fraction, a text, true/false, or something that is no number at all.
class Coord {
 public:
  struct Unreadable {};
  using Value = std::variant<Unreadable, bool, long long, double, std::string>;

  Coord() = default;  // unreadable
  Coord(bool b) : value_(b) {}
  template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
  Coord(T n) : value_(from_integer(n)) {}
  Coord(double d) : value_(d) {}
  Coord(std::string s) : value_(std::move(s)) {}
  Coord(std::string_view s) : value_(std::string(s)) {}
  Coord(const char* s) : value_(std::string(s)) {}
  static Coord unreadable() { return Coord(); }

  const Value& value() const { return value_; }

  // The screen coordinate this stands for: a number cut toward zero, a text only when it
  // spells a whole number, true 1 and false 0. None when it cannot be read, is infinite or
  // NaN, or lies outside the signed 32-bit range of screen coordinates.
  std::optional<int> screen() const;

 private:
  template <class T>
  static Value from_integer(T n) {
    if constexpr (std::is_signed_v<T>) {
      return static_cast<long long>(n);
    } else {
      // Beyond long long it is out of screen range anyway; keep it a number.
      if (n > static_cast<unsigned long long>(9223372036854775807LL))
        return static_cast<double>(n);
      return static_cast<long long>(n);
    }
  }
  Value value_{Unreadable{}};
};
