#include "recorder/macro_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "automation/numbers.h"
#include "core/json_text.h"
#include "core/utf8.h"

namespace fs = std::filesystem;

// ---- Names and paths -----------------------------------------------------------------------

namespace {

bool kept_in_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_' || c == '.' || c == '(' || c == ')' || c == ' ';
}

std::string_view without_spaces_around(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::string_view MACRO_EXT = ".json";

// ".json", "..json" and the like: full stops alone before ".json", listed whole.
bool is_dots_entry(std::string_view name) {
  return name.ends_with(MACRO_EXT) &&
         name.substr(0, name.size() - MACRO_EXT.size()).find_first_not_of('.') ==
             std::string_view::npos;
}

}  // namespace

bool is_reserved_device_name(std::string_view name) {
  // Windows takes the part before the first full stop, less trailing spaces, as the name.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string low;
  for (char c : base) low += lower(c);
  if (low == "con" || low == "prn" || low == "aux" || low == "nul") return true;
  return low.size() == 4 && (low.starts_with("com") || low.starts_with("lpt")) &&
         low[3] >= '0' && low[3] <= '9';
}

std::string safe_macro_name(std::string_view typed) {
  std::string kept;
  for (char c : typed)
    if (kept_in_name(c)) kept += c;
  // The longest name whose file the file system takes, spaces at both ends removed.
  const auto fit = [](std::string_view s) {
    s = without_spaces_around(s);
    return std::string(without_spaces_around(s.substr(0, MACRO_NAME_MAX_BYTES)));
  };
  std::string name = fit(kept);
  // Full stops alone would make a file that the list shows under another name.
  if (name.find_first_not_of('.') == std::string::npos) return {};
  // "nul.json" or "COM1.json" is a device on Windows: the macro would vanish into it.
  if (is_reserved_device_name(name)) name = fit("_" + name);
  return name;
}

std::optional<fs::path> macro_file_path(const fs::path& dir, std::string_view name) {
  if (name.empty() || is_reserved_device_name(name)) return std::nullopt;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Separators and drive or stream colons would reach outside the folder.
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return std::nullopt;
  }
  try {
    const std::string file = to_valid_utf8(name) + ".json";
    fs::path leaf(std::u8string(file.begin(), file.end()));
    // One plain component, nothing the platform reads as a root or a parent.
    if (leaf.has_root_path() || leaf.has_parent_path() || leaf.filename() != leaf)
      return std::nullopt;
    return dir / leaf;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<fs::path> macro_file_in(const fs::path& dir, std::string_view name) {
  if (is_dots_entry(name)) {
    fs::path whole = dir / fs::path(std::u8string(name.begin(), name.end()));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(whole, ec))) return whole;
  }
  return macro_file_path(dir, name);
}

std::optional<std::string> macro_name_of(std::string_view file_name) {
  if (!file_name.ends_with(MACRO_EXT)) return std::nullopt;
  if (is_dots_entry(file_name)) return std::string(file_name);
  return std::string(file_name.substr(0, file_name.size() - MACRO_EXT.size()));
}

std::vector<std::string> macro_names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return names;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    try {
      const fs::path entry = it->path().filename();
      const std::u8string raw = entry.u8string();
      std::optional<std::string> name =
          macro_name_of(to_valid_utf8(std::string(raw.begin(), raw.end())));
      // Listed only when Load and Delete find this very entry again by its caption: not a
      // name that is no valid UTF-8, or one that the other platform would refuse, or one
      // whose caption already stands for another entry (".json.json" beside ".json").
      if (!name) continue;
      std::optional<fs::path> back = macro_file_in(dir, *name);
      if (back && back->filename() == entry) names.push_back(std::move(*name));
    } catch (...) {
      // A name that has no UTF-8 form on this system cannot be shown; the rest can.
    }
  }
  // Byte order of UTF-8 is code point order.
  std::sort(names.begin(), names.end());
  return names;
}

// ---- Writing -------------------------------------------------------------------------------

std::string format_event_time(double t) {
  if (!std::isfinite(t)) return "null";  // JSON has no such number
  if (t == 0.0) return std::signbit(t) ? "-0.0" : "0.0";
  // The shortest digits that read back as `t`, and their decimal exponent.
  char buf[64];
  auto [end, error] = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::scientific);
  if (error != std::errc()) return "null";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  const int exponent = std::stoi(std::string(sci.substr(e + 1)));

  std::string out = negative ? "-" : "";
  if (exponent >= -4 && exponent < 16) {
    const int n = static_cast<int>(digits.size());
    if (exponent < 0) {
      out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= n) {
      out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0') + ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
             digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  const int size = exponent < 0 ? -exponent : exponent;
  out += exponent < 0 ? "e-" : "e+";
  if (size < 10) out += '0';
  return out + std::to_string(size);
}


std::string format_macro_file(const std::vector<MacroEvent>& events) {
  std::string out = "{\"events\": [";
  for (std::size_t i = 0; i < events.size(); ++i) {
    const MacroEvent& e = events[i];
    if (i > 0) out += ", ";
    out += "{\"t\": " + format_event_time(e.t);
    if (e.kind == 'm') {
      out += ", \"k\": \"m\", \"a\": " + json_string(e.a, NonAscii::escape) +
             ", \"b\": " + json_string(e.b, NonAscii::escape) + ", \"x\": " + std::to_string(e.x) +
             ", \"y\": " + std::to_string(e.y) + "}";
    } else {
      out += ", \"k\": \"k\", \"vk\": " + std::to_string(e.vk) +
             ", \"down\": " + (e.down ? "true" : "false") + "}";
    }
  }
  return out + "]}";
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

// One member value of an event as the file holds it.
struct FileValue {
  enum class Kind { absent, null, boolean, integer, number, string, nested };
  Kind kind = Kind::absent;
  bool truth = false;
  long long integer = 0;
  double number = 0.0;
  std::string text;

  static FileValue of(Kind kind, bool truth = false, long long integer = 0, double number = 0) {
    FileValue v;
    v.kind = kind;
    v.truth = truth;
    v.integer = integer;
    v.number = number;
    return v;
  }
};

// The members of one event that any event kind reads; others are not kept.
struct FileEvent {
  FileValue t, k, a, b, x, y, vk, down;

  FileValue* member(std::string_view key) {
    if (key == "t") return &t;
    if (key == "k") return &k;
    if (key == "a") return &a;
    if (key == "b") return &b;
    if (key == "x") return &x;
    if (key == "y") return &y;
    if (key == "vk") return &vk;
    if (key == "down") return &down;
    return nullptr;
  }
};

Coord coord_of(const FileValue& v) {
  switch (v.kind) {
    case FileValue::Kind::boolean: return Coord(v.truth);
    case FileValue::Kind::integer: return Coord(v.integer);
    case FileValue::Kind::number: return Coord(v.number);
    case FileValue::Kind::string: return Coord(v.text);
    default: return Coord::unreadable();
  }
}

// The event an entry stands for, read as the replay reads it; none when the replay could
// not carry it out.
std::optional<MacroEvent> to_event(const FileEvent& entry) {
  using Kind = FileValue::Kind;
  MacroEvent event;
  if (entry.t.kind == Kind::integer || entry.t.kind == Kind::number)
    event.t = entry.t.number;
  else
    return std::nullopt;
  if (entry.k.kind == Kind::absent) return std::nullopt;
  if (entry.k.kind == Kind::string && entry.k.text == "m") {
    if (entry.a.kind != Kind::string || entry.b.kind != Kind::string) return std::nullopt;
    std::optional<int> x = coord_of(entry.x).screen(), y = coord_of(entry.y).screen();
    if (!x || !y) return std::nullopt;
    event.kind = 'm';
    event.a = entry.a.text;
    event.b = entry.b.text;
    event.x = *x;
    event.y = *y;
    return event;
  }
  // Every other kind replays as a key.
  if (entry.vk.kind != Kind::integer || entry.down.kind != Kind::boolean) return std::nullopt;
  if (entry.vk.integer < std::numeric_limits<int>::min() ||
      entry.vk.integer > std::numeric_limits<int>::max())
    return std::nullopt;
  event.kind = 'k';
  event.vk = static_cast<int>(entry.vk.integer);
  event.down = entry.down.truth;
  return event;
}

// Walks the document once and builds the events as it goes, never the whole tree: a long
// macro costs its events, not a node per member. Depth counts every open list or object.
class MacroFileReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool is_object = false;
  bool events_seen = false;   // a member "events" stood at the top
  bool events_listed = true;  // and the last one was a list
  std::vector<MacroEvent> events;

  bool null() override { return put(FileValue::of(FileValue::Kind::null)); }
  bool boolean(bool b) override { return put(FileValue::of(FileValue::Kind::boolean, b)); }
  bool number_integer(number_integer_t n) override {
    return put(FileValue::of(FileValue::Kind::integer, false, n, static_cast<double>(n)));
  }
  bool number_unsigned(number_unsigned_t n) override {
    if (n <= static_cast<number_unsigned_t>(std::numeric_limits<long long>::max()))
      return put(FileValue::of(FileValue::Kind::integer, false, static_cast<long long>(n),
                  static_cast<double>(n)));
    return put(FileValue::of(FileValue::Kind::number, false, 0, static_cast<double>(n)));
  }
  bool number_float(number_float_t d, const string_t&) override {
    return put(FileValue::of(FileValue::Kind::number, false, 0, d));
  }
  bool string(string_t& s) override {
    FileValue v = FileValue::of(FileValue::Kind::string);
    v.text = std::move(s);
    return put(std::move(v));
  }
  bool binary(binary_t&) override { return put(FileValue::of(FileValue::Kind::nested)); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) is_object = true;
    if (depth_ == 2 && in_events_) {
      in_event_ = true;
      event_ = FileEvent{};
    } else {
      opened();
    }
    return ++depth_ <= MACRO_FILE_MAX_DEPTH;
  }
  bool end_object() override {
    if (--depth_ == 2 && in_event_) {
      add(event_);
      in_event_ = false;
    }
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return false;  // a list at the top is not a macro file
    if (depth_ == 1 && key_ == "events") {
      events_seen = true;
      events_listed = true;
      in_events_ = true;
      events.clear();  // of two "events" the last counts
      cut_ = false;
    } else {
      opened();
    }
    return ++depth_ <= MACRO_FILE_MAX_DEPTH;
  }
  bool end_array() override {
    if (--depth_ == 1) in_events_ = false;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    if (depth_ == 3) member_ = event_.member(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Keeps the entry unless an earlier one already ended the macro.
  void add(const FileEvent& entry) {
    if (cut_) return;
    std::optional<MacroEvent> event = to_event(entry);
    if (event)
      events.push_back(std::move(*event));
    else
      cut_ = true;
  }

  // A value at the level where it counts: a top member "events", an entry of the event
  // list, or a member of an event.
  bool put(FileValue v) {
    if (depth_ == 0) return false;  // a bare value at the top is not a macro file
    if (depth_ == 1 && key_ == "events") {
      events_seen = true;
      events_listed = false;
      events.clear();
    } else if (depth_ == 2 && in_events_) {
      add(FileEvent{});  // an entry that is no object: no members
    } else if (depth_ == 3 && in_event_ && member_) {
      *member_ = std::move(v);
    }
    return true;
  }
  // A list or object opening where put() would have taken a value.
  void opened() {
    if (depth_ == 1 && key_ == "events") {
      events_seen = true;
      events_listed = false;
      events.clear();
    } else if (depth_ == 2 && in_events_) {
      add(FileEvent{});
    } else if (depth_ == 3 && in_event_ && member_) {
      *member_ = FileValue::of(FileValue::Kind::nested);
    }
  }

  int depth_ = 0;
  std::string key_;
  bool in_events_ = false;
  bool in_event_ = false;
  bool cut_ = false;  // an entry that cannot be carried out was met
  FileEvent event_;
  FileValue* member_ = nullptr;
};

}  // namespace

std::optional<std::vector<MacroEvent>> parse_macro_file(std::string_view bytes) {
  if (!json_bytes_acceptable(bytes, MACRO_FILE_MAX_BYTES)) return std::nullopt;
  const std::optional<std::string> readable = json_with_readable_values(bytes);
  const std::string_view document = readable ? std::string_view(*readable) : bytes;
  MacroFileReader reader;
  try {
    if (!nlohmann::json::sax_parse(document.begin(), document.end(), &reader) ||
        !reader.is_object)
      return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  if (reader.events_seen && !reader.events_listed) return std::nullopt;
  return std::move(reader.events);
}
