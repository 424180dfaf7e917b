// The settings file: its byte format, its reading rules and a write that never leaves a
// half-written file behind. Everything here is free of Tk; Varnoll's collect_settings,
// save_settings and load_settings (settings.cpp) only move values between these functions
// and the Tk variables.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/utf8.h"

// (key, value) in file order. A switch's value is "true" or "false"; every other value is
// the variable's text.
using SettingsRecord = std::vector<std::pair<std::string, std::string>>;

enum class SettingKind { text, flag };

struct SettingKey {
  std::string_view key;
  SettingKind kind;
  std::string_view fallback;  // what a missing or unusable value gives
};

// The 20 keys in the order they are written. "lang" feeds the field `lang`, every other key
// the Tk variable of the same name with "v_" in front.
inline constexpr std::array<SettingKey, 20> SETTINGS_KEYS{{
    {"lang", SettingKind::text, "de"},
    {"h", SettingKind::text, "0"},
    {"m", SettingKind::text, "0"},
    {"s", SettingKind::text, "0"},
    {"ms", SettingKind::text, "100"},
    {"button", SettingKind::text, "left"},
    {"pos", SettingKind::text, "cur"},
    {"x", SettingKind::text, "0"},
    {"y", SettingKind::text, "0"},
    {"limit_on", SettingKind::flag, "false"},
    {"limit_n", SettingKind::text, "100"},
    {"sched_on", SettingKind::flag, "false"},
    {"sched_time", SettingKind::text, "12:00"},
    {"hotkey", SettingKind::text, "F6"},
    {"rec_moves", SettingKind::flag, "true"},
    {"reps", SettingKind::text, "1"},
    {"loop", SettingKind::flag, "false"},
    {"topmost", SettingKind::flag, "true"},
    {"hotkey_rec", SettingKind::text, "F7"},
    {"hotkey_play", SettingKind::text, "F8"},
}};

// A file larger than this is not a settings file of ours; it is ignored unread.
inline constexpr std::size_t SETTINGS_MAX_BYTES = 1 << 20;
// The longest text value, in bytes of UTF-8, that a save writes and a load takes; a longer
// one gives the key's default on both sides. No setting needs more, and with it every file
// a save writes stays below SETTINGS_MAX_BYTES, so it always loads again.
inline constexpr std::size_t SETTINGS_MAX_VALUE_BYTES = 4096;

// The size of the largest file format_settings can write for a record of SETTINGS_KEYS:
// every value at SETTINGS_MAX_VALUE_BYTES, each byte a six-byte escape (\u0001).
constexpr std::size_t largest_settings_file() {
  std::size_t size = std::string_view("{\r\n").size() + std::string_view("}").size();
  for (const SettingKey& key : SETTINGS_KEYS) {
    const std::size_t value = key.kind == SettingKind::flag ? std::string_view("false").size()
                                                             : 2 + 6 * SETTINGS_MAX_VALUE_BYTES;
    size += 2 + (key.key.size() + 2) + 2 + value + 3;  // '  "key": value,\r\n'
  }
  return size - 1;  // no comma after the last value
}
static_assert(largest_settings_file() < SETTINGS_MAX_BYTES,
              "a file a save writes must stay within what a load reads");

// Deeper nesting than this anywhere in the file makes it unreadable.
inline constexpr int SETTINGS_MAX_DEPTH = 64;

// The file's bytes for `record`: "{", one line per entry with two spaces of indentation,
// "}", CRLF between lines and none after the last. A key of SETTINGS_KEYS that is a switch
// is written as a bare true (value "true") or false (anything else); every other value as a
// JSON string with only the escapes JSON requires, so non-ASCII text stays as it is. Text
// that is not valid UTF-8 is repaired first (see to_valid_utf8), so the output always is;
// repaired text longer than SETTINGS_MAX_VALUE_BYTES is written as the key's default ("" for
// a key not in SETTINGS_KEYS).
std::string format_settings(const SettingsRecord& record);

// The 20 values a readable file gives, in SETTINGS_KEYS order with every key present; none
// when the file is unusable as a whole: empty, starting with a byte-order mark, not UTF-8,
// not exactly one JSON value, nested deeper than SETTINGS_MAX_DEPTH, or no object.
// Key by key:
// - "lang": the value when it is exactly "de", "en" or "es", otherwise "de";
// - a text key: a string as it is; an integer as its decimal text (5 -> "5", -0 -> "0");
//   any other number as written in the file (1.5 -> "1.5", 1e2 -> "1e2"); true, false,
//   null, a list, an object, a number beyond the range of a double (1e309) or a text longer
//   than SETTINGS_MAX_VALUE_BYTES: the key's fallback;
// - a \u escape of a surrogate without its partner ("\ud83d") reads as U+FFFD;
// - a switch: a boolean as it is; an integer written without point or exponent: true
//   unless 0; a string read by read_tk_boolean; anything else: the key's fallback;
// - a key that appears more than once: its last value counts, as if it stood alone.
// Keys that are not ours are ignored.
std::optional<SettingsRecord> parse_settings(std::string_view bytes);

// A text read the way Tk reads a boolean: "1", "true", "yes", "on" and "0", "false", "no",
// "off", in any case, and any beginning of a word that fits that word only ("t", "n",
// "of"; not "o", not ""). None for every other text.
std::optional<bool> read_tk_boolean(std::string_view text);

// The file's bytes, or none when there is no regular file at `path`, it cannot be read or it
// holds more than SETTINGS_MAX_BYTES.
std::optional<std::string> read_settings_file(const std::filesystem::path& path);

