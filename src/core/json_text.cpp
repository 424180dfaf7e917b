#include "core/json_text.h"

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
