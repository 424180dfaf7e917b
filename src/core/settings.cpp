#include "core/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "core/lang.h"
#include "core/paths.h"
#include "core/varnoll.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// ---- UTF-8 -------------------------------------------------------------------------------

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
  if (code < least || code > 0x10FFFF) return {};
  if (is_surrogate(code) && !surrogates) return {};
  return {code, length};
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    Sequence seq = decode(s, i, false);
    if (seq.length == 0) return false;
    i += seq.length;
  }
  return true;
}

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

// The low surrogate that completes the high surrogate `high` at `at`, or nothing.
Sequence pair_end(std::string_view s, std::size_t at, Sequence high) {
  if (high.code >= 0xDC00 || at + high.length >= s.size()) return {};
  Sequence low = decode(s, at + high.length, true);
  if (low.length && low.code >= 0xDC00 && low.code <= 0xDFFF) return low;
  return {};
}

}  // namespace

std::string to_valid_utf8(std::string_view s) {
  constexpr char32_t REPLACEMENT = 0xFFFD;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, 2) == "\xC0\x80") {
      out += '\0';
      i += 2;
      continue;
    }
    Sequence seq = decode(s, i, true);
    if (seq.length == 0) {
      append_utf8(out, REPLACEMENT);
      i += 1;
      continue;
    }
    if (!is_surrogate(seq.code)) {
      out.append(s.substr(i, seq.length));
    } else if (Sequence low = pair_end(s, i, seq); low.length) {
      append_utf8(out, 0x10000 + ((seq.code - 0xD800) << 10) + (low.code - 0xDC00));
      i += low.length;
    } else {
      append_utf8(out, REPLACEMENT);  // a surrogate without its partner
    }
    i += seq.length;
  }
  return out;
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

std::string json_string(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : to_valid_utf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += HEX[(c >> 4) & 0xF];
          out += HEX[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

const SettingKey* setting_key(std::string_view key) {
  for (const SettingKey& k : SETTINGS_KEYS)
    if (k.key == key) return &k;
  return nullptr;
}

}  // namespace

std::string format_settings(const SettingsRecord& record) {
  std::string out = "{\r\n";
  for (std::size_t i = 0; i < record.size(); ++i) {
    const auto& [key, value] = record[i];
    const SettingKey* known = setting_key(key);
    out += "  " + json_string(key) + ": ";
    if (known && known->kind == SettingKind::flag)
      out += value == "true" ? "true" : "false";
    else
      out += json_string(value);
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
  if (text.empty()) return std::nullopt;
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  std::optional<bool> found;
  int matches = 0;
  for (const auto& [word, value] : WORDS) {
    if (word.starts_with(lower)) {
      found = value;
      ++matches;
    }
  }
  return matches == 1 ? found : std::nullopt;
}

namespace {

// A top-level member's value, reduced to what the reading rules look at.
struct JsonValue {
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
  bool number_integer(number_integer_t n) override {
    return put({JsonValue::Kind::integer, n != 0, std::to_string(n)});
  }
  bool number_unsigned(number_unsigned_t n) override {
    return put({JsonValue::Kind::integer, n != 0, std::to_string(n)});
  }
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
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return depth_ > 0 && open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool put(JsonValue v) {
    if (depth_ == 1) members.insert_or_assign(key_, std::move(v));
    return depth_ > 0;  // a bare value at the top is not our file
  }
  bool open() {
    if (depth_ == 1) members.insert_or_assign(key_, JsonValue{});
    return ++depth_ <= SETTINGS_MAX_DEPTH;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  std::string key_;
};

std::optional<std::string> text_value(const JsonValue& v) {
  switch (v.kind) {
    case JsonValue::Kind::string:
    case JsonValue::Kind::integer:
    case JsonValue::Kind::number:
      return v.text;
    default:
      return std::nullopt;
  }
}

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

std::string setting_value(const SettingKey& key, const JsonValue* v) {
  if (key.key == "lang")
    return v && v->kind == JsonValue::Kind::string && is_language(v->text) ? v->text : "de";
  if (key.kind == SettingKind::flag) {
    std::optional<bool> b = v ? flag_value(*v) : std::nullopt;
    return b ? (*b ? "true" : "false") : std::string(key.fallback);
  }
  std::optional<std::string> text = v ? text_value(*v) : std::nullopt;
  return text ? *text : std::string(key.fallback);
}

}  // namespace

std::optional<SettingsRecord> parse_settings(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > SETTINGS_MAX_BYTES) return std::nullopt;
  if (bytes.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(bytes)) return std::nullopt;
  // A raw NUL is never valid JSON, but the parser would take it for the end of the input.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  TopLevelMembers sax;
  try {
    if (!nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &sax) || !sax.is_object)
      return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  SettingsRecord record;
  for (const SettingKey& key : SETTINGS_KEYS) {
    auto found = sax.members.find(key.key);
    record.emplace_back(key.key, setting_value(key, found == sax.members.end() ? nullptr
                                                                             : &found->second));
  }
  return record;
}

// ---- Files -------------------------------------------------------------------------------

std::optional<std::string> read_settings_file(const fs::path& path) {
  std::error_code ec;
  // Only a regular file: a folder, a pipe or a device could block or never end.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data(SETTINGS_MAX_BYTES + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (in.bad()) return std::nullopt;
  data.resize(static_cast<std::size_t>(in.gcount()));
  if (data.size() > SETTINGS_MAX_BYTES) return std::nullopt;
  return data;
}

namespace {

// A name beside `path` that no other writer picks.
fs::path temporary_beside(const fs::path& path) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device device;
  std::uint64_t n = (std::uint64_t{device()} << 32) ^ device();
  std::string suffix = ".";
  for (int i = 0; i < 16; ++i, n >>= 4) suffix += HEX[n & 0xF];
  fs::path tmp = path;
  tmp += suffix + ".tmp";
  return tmp;
}

bool write_durably(const fs::path& path, std::string_view bytes) {
#ifdef _WIN32
  FILE* f = _wfopen(path.c_str(), L"wb");
#else
  FILE* f = std::fopen(path.c_str(), "wb");
#endif
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
#ifdef _WIN32
  ok = ok && _commit(_fileno(f)) == 0;
#else
  ok = ok && fsync(fileno(f)) == 0;
#endif
  return std::fclose(f) == 0 && ok;
}

bool replace_file(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
#endif
}

}  // namespace

bool write_file_replacing(const fs::path& path, std::string_view bytes) {
  if (path.filename().empty()) return false;
  fs::path tmp;
  try {
    tmp = temporary_beside(path);
    if (write_durably(tmp, bytes) && replace_file(tmp, path)) return true;
  } catch (...) {
  }
  std::error_code ec;
  if (!tmp.empty()) fs::remove(tmp, ec);
  return false;
}

// ---- Varnoll -------------------------------------------------------------------------------

namespace {

// The Tk variable behind each key but "lang", in file order; a switch is a BoolVar.
struct SettingSlot {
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

const std::string& value_of(const SettingsRecord& record, std::string_view key) {
  static const std::string none;
  for (const auto& [k, v] : record)
    if (k == key) return v;
  return none;
}

}  // namespace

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
