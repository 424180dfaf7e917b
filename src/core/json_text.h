// JSON string literals as our two file kinds write them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// How characters beyond ASCII are written: as themselves (the settings file) or as \u
// escapes, surrogate pairs beyond U+FFFF (the macro files, pure ASCII).
enum class NonAscii { keep, escape };

// `text` (made valid UTF-8 first) as a quoted JSON string: quote and backslash escaped,
// the short escapes for \b \f \n \r \t, every other control character as \u00XX.
std::string json_string(std::string_view text, NonAscii non_ascii);

// The JSON document `bytes` with the values that no reader of ours can take made readable:
// a \u escape of a surrogate without its partner becomes \ufffd (U+FFFD, as the writers
// repair such text), and a number beyond the range of a double becomes null (a value that
// no key can use, so each key falls back as for any unusable value). None when there is
// nothing to change. Every other byte stays, and each change puts one token in the place of
// one token, so a document that was not well-formed still is not.
std::optional<std::string> json_with_readable_values(std::string_view bytes);
