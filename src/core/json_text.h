// JSON string literals as our two file kinds write them.
#pragma once

#include <string>
#include <string_view>

// How characters beyond ASCII are written: as themselves (the settings file) or as \u
// escapes, surrogate pairs beyond U+FFFF (the macro files, pure ASCII).
enum class NonAscii { keep, escape };

// `text` (made valid UTF-8 first) as a quoted JSON string: quote and backslash escaped,
// the short escapes for \b \f \n \r \t, every other control character as \u00XX.
std::string json_string(std::string_view text, NonAscii non_ascii);
