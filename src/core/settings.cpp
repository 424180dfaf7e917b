/*
 * Converts the settings between Tk variables, an ordered record of key and value texts, and JSON
 * bytes on disk. Saving runs collect_settings, format_settings and write_file_replacing; loading
 * runs read_settings_file, parse_settings and then one write per variable. parse_settings checks
 * the raw bytes first, lets a SAX handler gather the top-level members, and then asks
 * setting_value for each known key, so one bad value costs only that key its default.
 * SETTINGS_KEYS fixes the order and kind of every entry, and a compile-time check holds the SLOTS
 * table to it. Both save_settings and load_settings swallow exceptions, so a settings failure
 * stops neither start-up nor closing.
 */
#include "core/settings.h"


#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "core/json_text.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/varnoll.h"

// ---- Writing -------------------------------------------------------------------------------

namespace {


// The returned pointer goes into the constexpr SETTINGS_KEYS table, so it stays valid for the
// whole run. An unknown key gives nullptr, which format_settings handles as plain text.
const SettingKey* setting_key(std::string_view key) {
  for (const SettingKey& k : SETTINGS_KEYS)
    if (k.key == key) return &k;
  return nullptr;
}

}  // namespace

std::string format_settings(const SettingsRecord& record) {
  // The text is assembled by hand because the file has a fixed key order, two-space indentation
  // and CRLF line ends.
  std::string out = "{\r\n";
  for (std::size_t i = 0; i < record.size(); ++i) {
    const auto& [key, value] = record[i];
    const SettingKey* known = setting_key(key);
    out += "  " + json_string(key, NonAscii::keep) + ": ";
    if (known && known->kind == SettingKind::flag) {
      // Written bare, without quotes. Anything but exactly "true", even "1" or "TRUE", becomes
      // false, which is why records carry normalized switch values.
      out += value == "true" ? "true" : "false";
    } else {
      // Beyond the bound the file might outgrow what a load reads; the value is no
      // setting's anyway.
      std::string text = to_valid_utf8(value);
      // Measured after the repair, because repair can lengthen a text: one invalid byte turns into
      // the three bytes of U+FFFD, so 2000 bad bytes give 6000 and fall back to the default.
      if (text.size() > SETTINGS_MAX_VALUE_BYTES) text = known ? known->fallback : "";
      out += json_string(text, NonAscii::keep);
    }
    // JSON allows no comma after the last member, so the last entry gets only the line end.
    out += i + 1 < record.size() ? ",\r\n" : "\r\n";
  }
  return out + "}";
}

// ---- Reading -------------------------------------------------------------------------------

std::optional<bool> read_tk_boolean(std::string_view text) {
  static constexpr std::pair<std::string_view, bool> WORDS[] = {
      {"1", true},  {"true", true},   {"yes", true}, {"on", true},
      {"0", false}, {"false", false}, {"no", false}, {"off", false},
  };
  // Needed on its own: every word starts with the empty text, so it would otherwise count eight
  // matches.
  if (text.empty()) return std::nullopt;
  std::string lower(text);
  // Folds only A to Z, independent of the locale; other bytes pass through and then match no word.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  std::optional<bool> found;
  int matches = 0;
  for (const auto& [word, value] : WORDS) {
    // The input must be a beginning of the word, not the reverse: "ye" fits "yes", while "yess"
    // fits nothing.
    if (word.starts_with(lower)) {
      found = value;
      ++matches;
    }
  }
  // Two matches mean an ambiguous text: "o" begins both "on" and "off" and gives none, while "of"
  // leaves only "off".
  return matches == 1 ? found : std::nullopt;
}

namespace {

// A top-level member's value, reduced to what the reading rules look at.
struct JsonValue {
  // Null, binary values, lists and objects all end up as other, which every reading rule answers
  // with the key's fallback.
  enum class Kind { other, boolean, integer, number, string };
  Kind kind = Kind::other;
  bool truth = false;  // boolean: the value; integer: not 0
  std::string text;    // integer: decimal; number: as written; string: the content
};

// Collects the members of a top-level object, the last of equal keys winning, without ever
// building the nested values; refuses nesting beyond SETTINGS_MAX_DEPTH.
class TopLevelMembers final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool is_object = false;
  std::map<std::string, JsonValue, std::less<>> members;

  bool null() override { return put({}); }
  bool boolean(bool b) override { return put({JsonValue::Kind::boolean, b, {}}); }
  // The parser reports negative integers here and the rest through number_unsigned. -5 becomes the
  // text "-5" with truth true.
  bool number_integer(number_integer_t n) override {
    return put({JsonValue::Kind::integer, n != 0, std::to_string(n)});
  }
  bool number_unsigned(number_unsigned_t n) override {
    return put({JsonValue::Kind::integer, n != 0, std::to_string(n)});
  }
  // Keeps the number's spelling from the file instead of the double, so 1.50 stays "1.50" and no
  // rounding shows up in a text field.
  bool number_float(number_float_t, const string_t& written) override {
    return put({JsonValue::Kind::number, false, written});
  }
  bool string(string_t& s) override { return put({JsonValue::Kind::string, false, s}); }
  bool binary(binary_t&) override { return put({}); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) is_object = true;
    return open();
  }
  bool key(string_t& k) override {
    // Keys of nested objects are skipped, so key_ keeps naming the top-level member that is being
    // read.
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool end_object() override { return close(); }
  // A list is accepted only inside the top-level object; at depth 0 the false return stops the
  // parse.
  bool start_array(std::size_t) override { return depth_ > 0 && open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool put(JsonValue v) {
    // Overwrites an earlier member of the same name: {"h":"1","h":"2"} leaves "2". Values at
    // greater depth are dropped.
    if (depth_ == 1) members.insert_or_assign(key_, std::move(v));
    return depth_ > 0;  // a bare value at the top is not our file
  }
  bool open() {
    // Records a nested value as other before descending, so it also replaces an earlier usable
    // one: {"h":5,"h":[]} ends with the fallback "0", not "5".
    if (depth_ == 1) members.insert_or_assign(key_, JsonValue{});
    // The top-level object itself counts as level 1. Level 64 still passes; opening level 65
    // returns false and ends the parse.
    return ++depth_ <= SETTINGS_MAX_DEPTH;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  std::string key_;
};

// None here means that the key gets its fallback in setting_value. Booleans count as unusable for
// a text key.
std::optional<std::string> text_value(const JsonValue& v) {
  switch (v.kind) {
    case JsonValue::Kind::string:
    case JsonValue::Kind::integer:
    case JsonValue::Kind::number:
      // A save would not keep it either.
      if (v.text.size() > SETTINGS_MAX_VALUE_BYTES) return std::nullopt;
      return v.text;
    default:
      return std::nullopt;
  }
}

// Examples: 2 gives true, "off" gives false, and 99999999999999999999 gives true although it
// arrives as a number. 0.0 and 1e2 give none, so the fallback applies.
std::optional<bool> flag_value(const JsonValue& v) {
  switch (v.kind) {
    case JsonValue::Kind::boolean:
    case JsonValue::Kind::integer:
      return v.truth;
    case JsonValue::Kind::number:
      // An integer too large for 64 bits arrives here, written without point or exponent;
      // it is not 0.
      if (v.text.find_first_of(".eE") == std::string::npos) return true;
      return std::nullopt;
    case JsonValue::Kind::string:
      return read_tk_boolean(v.text);
    default:
      return std::nullopt;
  }
}

// Always yields a usable text; `v` is nullptr when the file lacks the key.
std::string setting_value(const SettingKey& key, const JsonValue* v) {
  // Handled before the general text rule, which would accept any string or number as a language.
  if (key.key == "lang")
    return v && v->kind == JsonValue::Kind::string && is_language(v->text) ? v->text : "de";
  // Normalizes to exactly "true" or "false", the form that format_settings and load_settings
  // compare against.
  if (key.kind == SettingKind::flag) {
    std::optional<bool> b = v ? flag_value(*v) : std::nullopt;
    return b ? (*b ? "true" : "false") : std::string(key.fallback);
  }
  std::optional<std::string> text = v ? text_value(*v) : std::nullopt;
  return text ? *text : std::string(key.fallback);
}

}  // namespace

std::optional<SettingsRecord> parse_settings(std::string_view bytes) {
  if (!json_bytes_acceptable(bytes, SETTINGS_MAX_BYTES)) return std::nullopt;
  const std::optional<std::string> readable = json_with_readable_values(bytes);
  // A view into `readable` or into the caller's bytes, so `readable` must stay alive until the
  // parse is over.
  const std::string_view document = readable ? std::string_view(*readable) : bytes;
  TopLevelMembers sax;
  try {
    // The parse gives false for a syntax error, for text after the closing brace, and as soon as a
    // handler method returns false.
    if (!nlohmann::json::sax_parse(document.begin(), document.end(), &sax) || !sax.is_object)
      return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  SettingsRecord record;
  // Walks our key list rather than the file's members, which fills in missing keys, drops foreign
  // ones and fixes the record's order.
  for (const SettingKey& key : SETTINGS_KEYS) {
    auto found = sax.members.find(key.key);
    record.emplace_back(key.key, setting_value(key, found == sax.members.end() ? nullptr
                                                                             : &found->second));
  }
  return record;
}

// ---- Files -------------------------------------------------------------------------------

std::optional<std::string> read_settings_file(const std::filesystem::path& path) {
  return read_file_capped(path, SETTINGS_MAX_BYTES);
}

// ---- Varnoll -------------------------------------------------------------------------------

namespace {

// The Tk variable behind each key but "lang", in file order; a switch is a BoolVar.
struct SettingSlot {
  // Only one of the two member pointers is set. Code tests `flag` first and uses `text` when it is
  // null.
  std::string_view key;
  tk::StringVar Varnoll::*text;
  tk::BoolVar Varnoll::*flag;
};

constexpr SettingSlot SLOTS[] = {
    {"h", &Varnoll::v_h, nullptr},
    {"m", &Varnoll::v_m, nullptr},
    {"s", &Varnoll::v_s, nullptr},
    {"ms", &Varnoll::v_ms, nullptr},
    {"button", &Varnoll::v_button, nullptr},
    {"pos", &Varnoll::v_pos, nullptr},
    {"x", &Varnoll::v_x, nullptr},
    {"y", &Varnoll::v_y, nullptr},
    {"limit_on", nullptr, &Varnoll::v_limit_on},
    {"limit_n", &Varnoll::v_limit_n, nullptr},
    {"sched_on", nullptr, &Varnoll::v_sched_on},
    {"sched_time", &Varnoll::v_sched_time, nullptr},
    {"hotkey", &Varnoll::v_hotkey, nullptr},
    {"rec_moves", nullptr, &Varnoll::v_rec_moves},
    {"reps", &Varnoll::v_reps, nullptr},
    {"loop", nullptr, &Varnoll::v_loop},
    {"topmost", nullptr, &Varnoll::v_topmost},
    {"hotkey_rec", &Varnoll::v_hotkey_rec, nullptr},
    {"hotkey_play", &Varnoll::v_hotkey_play, nullptr},
};

// Runs at compile time. The i + 1 skips "lang", which is a plain field without a slot: SLOTS[0]
// must match SETTINGS_KEYS[1], "h".
constexpr bool slots_follow_keys() {
  if (std::size(SLOTS) + 1 != SETTINGS_KEYS.size()) return false;
  for (std::size_t i = 0; i < std::size(SLOTS); ++i) {
    const SettingKey& key = SETTINGS_KEYS[i + 1];
    if (SLOTS[i].key != key.key) return false;
    if ((SLOTS[i].flag != nullptr) != (key.kind == SettingKind::flag)) return false;
  }
  return true;
}
static_assert(slots_follow_keys(), "SLOTS must list the keys after \"lang\" in file order");

// Returns a reference into `record`, so the record must outlive its use. An absent key gives a
// static empty string rather than a dangling reference.
const std::string& value_of(const SettingsRecord& record, std::string_view key) {
  static const std::string none;
  for (const auto& [k, v] : record)
    if (k == key) return v;
  return none;
}

}  // namespace

// Reads the Tk variables as they are, without checking them; bounds and UTF-8 repair follow in
// format_settings.
SettingsRecord Varnoll::collect_settings() const {
  SettingsRecord record;
  record.emplace_back("lang", lang);
  for (const SettingSlot& slot : SLOTS) {
    std::string value = slot.flag ? ((this->*slot.flag).get() ? "true" : "false")
                                  : (this->*slot.text).get();
    record.emplace_back(slot.key, std::move(value));
  }
  return record;
}

void Varnoll::save_settings() {
  try {
    write_file_replacing(SETTINGS_FILE, format_settings(collect_settings()));
  } catch (...) {
    // A failed save is dropped; the old file stays as it was.
  }
}

// Without a readable file or a usable record it returns before touching anything, so the defaults
// set by the constructor remain. If a write throws midway, the values already set stay.
void Varnoll::load_settings() {
  try {
    std::optional<std::string> bytes = read_settings_file(SETTINGS_FILE);
    if (!bytes) return;
    std::optional<SettingsRecord> record = parse_settings(*bytes);
    if (!record) return;
    lang = value_of(*record, "lang");
    // One write per variable, in file order: each hotkey write runs _sync_hotkey at once.
    for (const SettingSlot& slot : SLOTS) {
      const std::string& value = value_of(*record, slot.key);
      if (slot.flag)
        (this->*slot.flag).set(value == "true");
      else
        (this->*slot.text).set(value);
    }
  } catch (...) {
  }
}
