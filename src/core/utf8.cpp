/*
 * Decodes, checks, repairs and encodes UTF-8 for the file readers and writers. Everything rests on
 * decode, which reads one sequence and reports length 0 when none is well formed. Validation runs
 * it in strict mode, while repair lets surrogates through so that it can join pairs or replace
 * lone halves. utf8_code_points repairs first and can therefore decode without error handling.
 */
#include "core/utf8.h"

namespace {

struct Sequence {
  char32_t code = 0;
  std::size_t length = 0;  // 0: no well-formed sequence starts here
};

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// One UTF-8 sequence at `at`, shortest form only. Surrogates, which UTF-8 forbids, are
// decoded only when `surrogates` is set, so that Tcl's pairs can be joined.
Sequence decode(std::string_view s, std::size_t at, bool surrogates) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t code, least;
  // C0 and C1 are left out because they could only start overlong forms, and leads above F4 would
  // exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (s.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 80 gives 0, below 0x800, and F4 90 80 80 gives
  // 0x110000.
  if (code < least || code > 0x10FFFF) return {};
  if (is_surrogate(code) && !surrogates) return {};
  return {code, length};
}


// The low surrogate that completes the high surrogate `high` at `at`, or nothing.
Sequence pair_end(std::string_view s, std::size_t at, Sequence high) {
  // A low surrogate cannot open a pair, and a high one at the end of the text has nothing after
  // it.
  if (high.code >= 0xDC00 || at + high.length >= s.size()) return {};
  Sequence low = decode(s, at + high.length, true);
  if (low.length && low.code >= 0xDC00 && low.code <= 0xDFFF) return low;
  return {};
}

}  // namespace

// Expects a code point up to U+10FFFF and does not check it. 0x20AC takes the three-byte branch
// and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    Sequence seq = decode(s, i, false);
    if (seq.length == 0) return false;
    i += seq.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  constexpr char32_t REPLACEMENT = 0xFFFD;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // Tested before decode, which rejects C0 as a lead byte and would turn this NUL into two
    // replacement characters.
    if (s.substr(i, 2) == "\xC0\x80") {
      out += '\0';
      i += 2;
      continue;
    }
    Sequence seq = decode(s, i, true);
    if (seq.length == 0) {
      append_utf8(out, REPLACEMENT);
      // Skips a single byte, so a valid character right after a broken one survives: E2 41 becomes
      // U+FFFD and "A".
      i += 1;
      continue;
    }
    if (!is_surrogate(seq.code)) {
      out.append(s.substr(i, seq.length));
    } else if (Sequence low = pair_end(s, i, seq); low.length) {
      // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is
      // skipped here and the high half below, six bytes in all.
      append_utf8(out, 0x10000 + ((seq.code - 0xD800) << 10) + (low.code - 0xDC00));
      i += low.length;
    } else {
      append_utf8(out, REPLACEMENT);  // a surrogate without its partner
    }
    i += seq.length;
  }
  return out;
}

std::u32string utf8_code_points(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::u32string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    // The repaired text holds no malformed sequence, so the length is never 0 and the loop always
    // moves on.
    Sequence seq = decode(valid, i, false);
    out += seq.code;
    i += seq.length;
  }
  return out;
}

bool json_bytes_acceptable(std::string_view bytes, std::size_t max_bytes) {
  if (bytes.empty() || bytes.size() > max_bytes) return false;
  // The byte-order mark needs its own test because it is itself valid UTF-8.
  if (bytes.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(bytes)) return false;
  return bytes.find('\0') == std::string_view::npos;
}
