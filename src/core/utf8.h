// UTF-8 checks and repair shared by the readers and writers of our files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whether `text` is well-formed UTF-8: shortest forms only, no surrogates, nothing beyond
// U+10FFFF.
bool is_valid_utf8(std::string_view text);

// `text` made valid UTF-8. Tcl hands out two forms of its own: NUL as C0 80, and characters
// beyond U+FFFF as a pair of surrogates of three bytes each; both become standard UTF-8.
// Any other invalid byte becomes U+FFFD.
std::string to_valid_utf8(std::string_view text);

// Appends the UTF-8 bytes of the code point `c`.
void append_utf8(std::string& out, char32_t c);

// The characters of to_valid_utf8(text), one code point each.
std::u32string utf8_code_points(std::string_view text);

// The bytes of a JSON file of ours, checked before any parser sees them: not empty, at most
// `max_bytes`, no byte-order mark, valid UTF-8 and no raw NUL (never valid JSON, but the
// parser would take it for the end of the input).
bool json_bytes_acceptable(std::string_view bytes, std::size_t max_bytes);
