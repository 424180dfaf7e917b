#include "core/json_text.h"

#include <cmath>

#include "automation/numbers.h"
#include "core/utf8.h"

namespace {

void append_u_escape(std::string& out, char32_t unit) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(unit >> shift) & 0xF];
}

}  // namespace

std::string json_string(std::string_view text, NonAscii non_ascii) {
  std::string out = "\"";
  for (char32_t c : utf8_code_points(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          append_u_escape(out, c);
        } else if (non_ascii == NonAscii::keep || c <= 0x7E) {
          append_utf8(out, c);
        } else if (c <= 0xFFFF) {
          append_u_escape(out, c);
        } else {
          append_u_escape(out, 0xD800 + ((c - 0x10000) >> 10));
          append_u_escape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
  }
  return out + "\"";
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the escape \uXXXX at `at`, or -1 when none stands there.
long u_escape_at(std::string_view s, std::size_t at) {
  if (s.size() - at < 6 || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int h = hex_digit(s[i]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

std::size_t digits_end(std::string_view s, std::size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

// The end of the JSON number that starts at `at` (its longest form, as a JSON reader takes
// it), or npos when no complete number starts there.
std::size_t number_end(std::string_view s, std::size_t at) {
  std::size_t i = at;
  if (i < s.size() && s[i] == '-') ++i;
  if (i == s.size() || !is_digit(s[i])) return std::string_view::npos;
  i = s[i] == '0' ? i + 1 : digits_end(s, i);
  if (i < s.size() && s[i] == '.') {
    if (i + 1 == s.size() || !is_digit(s[i + 1])) return std::string_view::npos;
    i = digits_end(s, i + 1);
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j == s.size() || !is_digit(s[j])) return std::string_view::npos;
    i = digits_end(s, j);
  }
  return i;
}

// Whether a JSON number could lie beyond a double (about 1.8e308): only with an exponent or
// with more than 308 digits. Spares the conversion for the numbers our files hold.
bool may_overflow(std::string_view number) {
  return number.size() > 308 || number.find_first_of("eE") != std::string_view::npos;
}

// Builds the changed document only once a first change is needed.
class Rewrite {
 public:
  explicit Rewrite(std::string_view s) : s_(s) {}
  void replace(std::size_t at, std::size_t length, std::string_view with) {
    if (!out_) out_.emplace().reserve(s_.size());
    out_->append(s_.substr(copied_, at - copied_));
    out_->append(with);
    copied_ = at + length;
  }
  std::optional<std::string> result() {
    if (out_) out_->append(s_.substr(copied_));
    return std::move(out_);
  }

 private:
  std::string_view s_;
  std::optional<std::string> out_;
  std::size_t copied_ = 0;
};

// Past the string whose opening quote is at `at`, its lone surrogate escapes replaced.
std::size_t pass_string(std::string_view s, std::size_t at, Rewrite& out) {
  std::size_t i = at + 1;
  while (i < s.size() && s[i] != '"') {
    if (s[i] != '\\') {
      ++i;
      continue;
    }
    const long unit = u_escape_at(s, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      i += unit < 0 ? 2 : 6;  // any other escape, or a \u that is none (left to the reader)
      continue;
    }
    const long next = unit < 0xDC00 && i + 6 < s.size() ? u_escape_at(s, i + 6) : -1;
    if (next >= 0xDC00 && next <= 0xDFFF) {
      i += 12;  // a pair
    } else {
      out.replace(i, 6, "\\ufffd");
      i += 6;
    }
  }
  return i + 1;
}

}  // namespace

std::optional<std::string> json_with_readable_values(std::string_view s) {
  Rewrite out(s);
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '"') {
      i = pass_string(s, i, out);
    } else if (c == '-' || is_digit(c)) {
      const std::size_t end = number_end(s, i);
      if (end == std::string_view::npos) {
        ++i;
        continue;
      }
      const std::string_view number = s.substr(i, end - i);
      if (may_overflow(number)) {
        std::optional<double> value = read_decimal(number);
        if (value && std::isinf(*value)) out.replace(i, end - i, "null");
      }
      i = end;
    } else {
      ++i;
    }
  }
  return out.result();
}
