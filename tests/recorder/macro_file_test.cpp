// Macro files without Tk: names, the exact bytes a save writes, and what a load keeps.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "recorder/macro_file.h"

namespace fs = std::filesystem;

namespace {

constexpr auto mouse = &MacroEvent::mouse;
constexpr auto key = &MacroEvent::key;

// The fields each kind carries; the others are no part of the event.
bool same(const MacroEvent& a, const MacroEvent& b) {
  if (a.kind != b.kind || a.t != b.t) return false;
  if (a.kind == 'm') return a.a == b.a && a.b == b.b && a.x == b.x && a.y == b.y;
  return a.vk == b.vk && a.down == b.down;
}

std::string describe(const std::vector<MacroEvent>& events) { return format_macro_file(events); }

void expect_events(const std::optional<std::vector<MacroEvent>>& got,
                   const std::vector<MacroEvent>& want, const std::string& file) {
  ASSERT_TRUE(got.has_value()) << file;
  ASSERT_EQ(got->size(), want.size()) << file << "\ngot " << describe(*got);
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(same((*got)[i], want[i])) << file << "\nevent " << i << ": got "
                                          << describe({(*got)[i]}) << " want "
                                          << describe({want[i]});
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("varnoll-macros-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void touch(const fs::path& path) { std::ofstream(path, std::ios::binary) << "{}"; }

}  // namespace

// ---- Writing --------------------------------------------------------------------------------

TEST(MacroFileWrite, ExactBytesForEventLists) {
  struct Row {
    std::vector<MacroEvent> events;
    std::string bytes;
  };
  const Row rows[] = {
      {{}, R"({"events": []})"},
      {{mouse(0.512, "down", "L", 640, -20), key(1.0, 65, true)},
       R"({"events": [{"t": 0.512, "k": "m", "a": "down", "b": "L", "x": 640, "y": -20}, )"
       R"({"t": 1.0, "k": "k", "vk": 65, "down": true}]})"},
      {{mouse(0.015, "move", "", -1920, -1080)},
       R"({"events": [{"t": 0.015, "k": "m", "a": "move", "b": "", "x": -1920, "y": -1080}]})"},
      {{key(2.5, 160, false), key(2.5, 160, true)},
       R"({"events": [{"t": 2.5, "k": "k", "vk": 160, "down": false}, )"
       R"({"t": 2.5, "k": "k", "vk": 160, "down": true}]})"},
      // Texts a hand-edited file brought in are written back in pure ASCII.
      {{mouse(0.0, "\"up\\", "\xC3\xBC\t\x01\x7F\xF0\x9F\x98\x80", 2147483647, -2147483648LL)},
       R"({"events": [{"t": 0.0, "k": "m", "a": "\"up\\", "b": "\u00fc\t\u0001\u007f\ud83d\ude00", )"
       R"("x": 2147483647, "y": -2147483648}]})"},
  };
  for (const Row& row : rows) EXPECT_EQ(format_macro_file(row.events), row.bytes);
}

TEST(MacroFileWrite, TimesAreTheShortestDecimalThatReadsBack) {
  const std::pair<double, const char*> rows[] = {
      {0.0, "0.0"},
      {0.512, "0.512"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {1234.5, "1234.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {5e-05, "5e-05"},
      {9.99e-05, "9.99e-05"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {1.5e300, "1.5e+300"},
      {1e-100, "1e-100"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-0.5, "-0.5"},
      {-2e-07, "-2e-07"},
  };
  for (const auto& [t, text] : rows) EXPECT_EQ(format_event_time(t), text) << text;

  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> secs(0.0, 100000.0);
  for (int i = 0; i < 20000; ++i) {
    const double t = i % 2 ? secs(gen) : std::ldexp(secs(gen), -static_cast<int>(gen() % 1000));
    const std::string text = format_event_time(t);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), t) << text;
    // No shorter form exists: the digits are those of the shortest round trip.
    char shortest[64];
    auto end = std::to_chars(shortest, shortest + 64, t, std::chars_format::scientific).ptr;
    std::string want(shortest, end);
    std::string digits = want.substr(0, want.find('e'));
    std::string got_digits;
    for (char c : text.substr(0, text.find('e')))
      if (c >= '0' && c <= '9') got_digits += c;
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    EXPECT_NE(got_digits.find(digits), std::string::npos) << text << " vs " << want;
  }
}

TEST(MacroFileWrite, WrittenEventsReadBackTheSame) {
  std::mt19937_64 gen(11);
  std::vector<MacroEvent> events;
  const char* actions[] = {"move", "down", "up"};
  const char* buttons[] = {"", "L", "R", "M"};
  double t = 0.0;
  for (int i = 0; i < 3000; ++i) {
    t += std::ldexp(static_cast<double>(gen() % 100000), -16);
    if (gen() % 2)
      events.push_back(mouse(t, actions[gen() % 3], buttons[gen() % 4],
                             static_cast<int>(gen() % 8000) - 4000,
                             static_cast<int>(gen() % 5000) - 2500));
    else
      events.push_back(key(t, static_cast<int>(gen() % 256), gen() % 2 == 0));
  }
  const std::string bytes = format_macro_file(events);
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
  for (char c : bytes) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << int(c);
  expect_events(parse_macro_file(bytes), events, "round trip");
}

// ---- Reading --------------------------------------------------------------------------------

TEST(MacroFileRead, AnyWellFormedDocumentLoads) {
  const std::vector<MacroEvent> two = {mouse(0.5, "down", "R", 3, -4), key(1.25, 13, false)};
  const std::string files[] = {
      R"({"events": [{"t": 0.5, "k": "m", "a": "down", "b": "R", "x": 3, "y": -4}, )"
      R"({"t": 1.25, "k": "k", "vk": 13, "down": false}]})",
      // Other white space, member order, escapes and members of our own do not matter.
      "\r\n{\n  \"name\": \"x\",\n  \"events\": [\n    {\"y\": -4, \"x\": 3, \"b\": \"\\u0052\", "
      "\"a\": \"do\\u0077n\", \"k\": \"\\u006d\", \"t\": 5e-1, \"extra\": [1, {\"z\": 2}]},\n"
      "    {\"down\": false, \"vk\": 13, \"k\": \"k\", \"t\": 1.25, \"a\": \"down\"}\n  ],\n"
      "  \"version\": 2\n}\n",
      // Values beside the events that no reader could hold cost nothing.
      R"({"n": "\ud800", "size": 1e999, "events": [{"t": 0.5, "k": "m", "a": "down", )"
      R"("b": "R", "x": 3, "y": -4}, {"t": 1.25, "k": "k", "vk": 13, "down": false}]})",
      // Of two "events" members the last counts.
      R"({"events": [], "events": [{"t": 0.5, "k": "m", "a": "down", "b": "R", "x": 3, "y": -4}, )"
      R"({"t": 1.25, "k": "k", "vk": 13, "down": false}]})",
  };
  for (const std::string& file : files) expect_events(parse_macro_file(file), two, file);

  expect_events(parse_macro_file("{}"), {}, "no events");
  expect_events(parse_macro_file(R"({"settings": {"events": [1]}})"), {}, "nested events");
  expect_events(parse_macro_file(R"({"events": []})"), {}, "empty list");
}

TEST(MacroFileRead, KeepsTheEventsUpToTheFirstAReplayCannotCarryOut) {
  const std::string ok1 = R"({"t": 0.1, "k": "m", "a": "down", "b": "L", "x": 1, "y": 2})";
  const std::string ok2 = R"({"t": 0.2, "k": "k", "vk": 65, "down": true})";
  const std::vector<MacroEvent> first_two = {mouse(0.1, "down", "L", 1, 2), key(0.2, 65, true)};
  struct Row {
    std::string third;
    std::vector<MacroEvent> kept;  // with the third event kept or not
  };
  const MacroEvent m = mouse(0.3, "up", "L", 1, 2);
  auto with = [&](MacroEvent e) {
    std::vector<MacroEvent> all = first_two;
    all.push_back(e);
    return all;
  };
  const Row rows[] = {
      {R"({"t": 0.3, "k": "k", "down": true})", first_two},  // no vk
      {R"({"t": 0.3, "k": "k", "vk": 65})", first_two},      // no down
      {R"({"k": "m", "a": "up", "b": "L", "x": 1, "y": 2})", first_two},
      {R"({"t": "0.3", "k": "m", "a": "up", "b": "L", "x": 1, "y": 2})", first_two},
      {R"({"t": null, "k": "k", "vk": 1, "down": true})", first_two},
      {R"({"t": 0.3, "a": "up", "b": "L", "x": 1, "y": 2})", first_two},  // no kind
      {R"({"t": 0.3, "k": "m", "b": "L", "x": 1, "y": 2})", first_two},
      {R"({"t": 0.3, "k": "m", "a": 1, "b": "L", "x": 1, "y": 2})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "x": 1, "y": 2})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "y": 2})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": "left", "y": 2})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": 1, "y": null})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": [1], "y": 2})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": 3000000000, "y": 2})", first_two},
      {R"({"t": 0.3, "k": "k", "vk": "65", "down": true})", first_two},
      {R"({"t": 0.3, "k": "k", "vk": 65.0, "down": true})", first_two},
      {R"({"t": 0.3, "k": "k", "vk": 65, "down": 1})", first_two},
      {R"({"t": 0.3, "k": "k", "vk": 65, "down": "true"})", first_two},
      {R"({"t": 0.3, "k": "k", "vk": 99999999999, "down": true})", first_two},
      // Numbers no double holds are no numbers.
      {R"({"t": 1e309, "k": "k", "vk": 1, "down": true})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": -1e400, "y": 2})", first_two},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": 1, "y": 1)" + std::string(400, '0') +
           "}",
       first_two},
      {R"({"t": 0.3, "k": "k", "vk": 1E+999, "down": true})", first_two},
      {"[1, 2]", first_two},
      {"\"m\"", first_two},
      {"null", first_two},
      // Coordinates as the replay reads them; any kind but "m" replays as a key.
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": 1.9, "y": "  2 "})", with(m)},
      {R"({"t": 0.3, "k": "m", "a": "up", "b": "L", "x": true, "y": 2.0})", with(m)},
      {R"({"t": 0.3, "k": "M", "vk": 7, "down": false})", with(key(0.3, 7, false))},
      {R"({"t": 0.3, "k": 5, "vk": -3, "down": false})", with(key(0.3, -3, false))},
      {R"({"t": 3, "k": "m", "a": "jump", "b": "Q", "x": -0.5, "y": 0})",
       with(mouse(3.0, "jump", "Q", 0, 0))},
      // Too small for a double is zero; a surrogate without its partner is U+FFFD.
      {R"({"t": 1e-400, "k": "k", "vk": 7, "down": true})", with(key(0.0, 7, true))},
      {R"({"t": 0.3, "k": "m", "a": "\ud83d", "b": "L\udc00", "x": 1, "y": 2})",
       with(mouse(0.3, "\xEF\xBF\xBD", "L\xEF\xBF\xBD", 1, 2))},
      {R"({"t": 0.3, "k": "\ud83d", "vk": 7, "down": true})", with(key(0.3, 7, true))},
  };
  for (const Row& row : rows) {
    // A fourth, good event: nothing after a dropped one is kept.
    const std::string file = "{\"events\": [" + ok1 + ", " + ok2 + ", " + row.third + ", " +
                             R"({"t": 0.4, "k": "k", "vk": 66, "down": false}]})";
    std::vector<MacroEvent> want = row.kept;
    if (want.size() == 3) want.push_back(key(0.4, 66, false));
    expect_events(parse_macro_file(file), want, row.third);
  }
}

TEST(MacroFileRead, UnusableFilesGiveNothingAtAll) {
  const std::string deep = R"({"x": )" + std::string(MACRO_FILE_MAX_DEPTH, '[') +
                           std::string(MACRO_FILE_MAX_DEPTH, ']') + "}";
  const std::string deep_event = R"({"events": [{"t": 1, "z": )" +
                                 std::string(MACRO_FILE_MAX_DEPTH - 2, '[') +
                                 std::string(MACRO_FILE_MAX_DEPTH - 2, ']') + "}]}";
  const std::string cases[] = {
      "",
      " \n",
      "\xEF\xBB\xBF{}",
      "\xEF\xBB\xBF{\"events\": []}",
      "[]",
      "[{\"events\": []}]",
      "5",
      "null",
      "\"events\"",
      "{",
      "{\"events\": [}",
      "{\"events\": [],}",
      "{} {}",
      "{} x",
      "{'events': []}",
      "{\"events\": 1e400}",  // read as null: no list
      "{\"events\": {}}",
      "{\"events\": 5}",
      "{\"events\": \"[]\"}",
      "{\"events\": null}",
      "{\"events\": [], \"events\": {}}",
      "{\"events\": [], \"n\": \"\xFF\"}",        // not UTF-8
      "{\"events\": [], \"n\": \"\xC0\xAF\"}",    // overlong
      "{\"events\": [], \"n\": \"\xED\xA0\x80\"}",  // a surrogate in UTF-8
      std::string("{\"events\": []}\0", 15),
      std::string("{\"events\": [\0]}", 15),
      deep,
      deep_event,
      "{\"events\": " + std::string(1000000, '['),
  };
  for (const std::string& file : cases)
    EXPECT_FALSE(parse_macro_file(file).has_value()) << file.substr(0, 50);

  // Up to the limit the file is still a file.
  const std::string at_limit = R"({"x": )" + std::string(MACRO_FILE_MAX_DEPTH - 1, '[') +
                               std::string(MACRO_FILE_MAX_DEPTH - 1, ']') + "}";
  EXPECT_TRUE(parse_macro_file(at_limit).has_value());
}

TEST(MacroFileRead, AFileBeyondTheSizeCapIsNotRead) {
  std::string big;
  big.reserve(MACRO_FILE_MAX_BYTES + 1);
  big = R"({"events": []})";
  big.resize(MACRO_FILE_MAX_BYTES, ' ');  // white space after the document is still JSON
  EXPECT_TRUE(parse_macro_file(big).has_value());
  big += ' ';
  EXPECT_FALSE(parse_macro_file(big).has_value());
}

// ---- Names ----------------------------------------------------------------------------------

TEST(MacroNames, SafeNameKeepsOnlyPlainCharactersAndNothingHostile) {
  const std::pair<std::string, std::string> rows[] = {
      {"  L\xC3\xB6we: run/2 ", "Lwe run2"},
      {"my macro (2)", "my macro (2)"},
      {"-_.() azAZ09", "-_.() azAZ09"},
      {"", ""},
      {"   ", ""},
      {"\xC3\xA4\xC3\xB6\xC3\xBC", ""},
      {"a\tb\nc\rd", "abcd"},
      {"\xD0\x9C\xD0\xB0\xD0\xBA\xD1\x80\xD0\xBE x", "x"},
      {"\xF0\x9F\x98\x80", ""},
      // Nothing can leave the folder: separators, drives and streams are dropped.
      {"../../etc/passwd", "....etcpasswd"},
      {"..\\..\\Windows\\win.ini", "....Windowswin.ini"},
      {"C:\\Users\\x", "CUsersx"},
      {"C:", "C"},
      {"x:stream", "xstream"},
      {"\\\\server\\share", "servershare"},
      {"/", ""},
      {"a*b?c\"d<e>f|g", "abcdefg"},
      {std::string("a\0b", 3), "ab"},
      // Full stops alone would not be listed under their own name.
      {".", ""},
      {"..", ""},
      {" ... ", ""},
      {". .", ". ."},
      {".hidden", ".hidden"},
      {"end.", "end."},
      // Device names of Windows.
      {"CON", "_CON"},
      {"con", "_con"},
      {"nul.backup", "_nul.backup"},
      {"  Aux  ", "_Aux"},
      {"PRN", "_PRN"},
      {"COM1", "_COM1"},
      {"lpt9", "_lpt9"},
      {"COM0", "_COM0"},
      {"LPT1 .x", "_LPT1 .x"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"NULL", "NULL"},
      {"my CON", "my CON"},
      // With ".json" the file name fits the 255 bytes that file systems allow.
      {std::string(300, 'a'), std::string(250, 'a')},
      {"  \xC3\x9C" + std::string(250, 'b') + "  ", std::string(250, 'b')},
      {std::string(249, 'a') + " b", std::string(249, 'a')},
      {std::string(250, '.') + "x", ""},
      {"COM1" + std::string(246, ' ') + "x", "_COM1"},
      {"con." + std::string(250, 'x'), "_con." + std::string(245, 'x')},
  };
  for (const auto& [typed, safe] : rows) EXPECT_EQ(safe_macro_name(typed), safe) << typed;
}

TEST(MacroNames, FilePathsStayPlainEntriesOfTheFolder) {
  const fs::path dir = fs::path("base") / "makros";
  for (const char* name : {"a", "my macro (2)", "..", ".json", "x.json", "\xC3\x9C" "bung"}) {
    std::optional<fs::path> file = macro_file_path(dir, name);
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(file->parent_path(), dir) << name;
    const std::u8string leaf = file->filename().u8string();
    EXPECT_EQ(std::string(leaf.begin(), leaf.end()), std::string(name) + ".json");
  }
  for (const char* name : {"", "../x", "a/b", "..\\x", "a\\b", "C:x", "C:", "x:y", "/etc",
                           "\\\\server\\s", "a\nb", "\x7F", "CON", "nul", "com3.x", "LPT1 "}) {
    EXPECT_FALSE(macro_file_path(dir, name)) << name;
  }
}

TEST(MacroNames, ListedNamesAreEntryNamesLessTheirJsonExtension) {
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"a.json", "a"},           {"plan.old.json", "plan.old"}, {".json", ".json"},
      {"..json", "..json"},      {"...json", "...json"},        {"x..json", "x."},
      {".x.json", ".x"},         {"C.JSON", std::nullopt},      {"x.json.bak", std::nullopt},
      {"notes.txt", std::nullopt}, {"json", std::nullopt},      {"a.Json", std::nullopt},
  };
  for (const auto& [file, name] : rows) EXPECT_EQ(macro_name_of(file), name) << file;
}

TEST(MacroNames, TheFolderIsListedInCodePointOrder) {
  TempFolder tmp;
  const fs::path dir = tmp.path() / "makros";
  EXPECT_TRUE(macro_names_in(dir).empty());  // no folder
  touch(dir);
  EXPECT_TRUE(macro_names_in(dir).empty());  // a file in its place
  fs::remove(dir);
  fs::create_directories(dir);
  EXPECT_TRUE(macro_names_in(dir).empty());
  for (const char* entry : {"B.json", "a.json", "C.JSON", "notes.txt", "x.json.bak",
                            "plan.old.json", ".json", "_x.json", "\xC3\x9C" "bung.json"})
    touch(dir / fs::path(std::u8string(reinterpret_cast<const char8_t*>(entry))));
  // A folder counts as an entry too, and nothing below it is searched.
  fs::create_directories(dir / "sub.json" / "deep.json");
  const std::vector<std::string> want = {".json", "B",        "_x",
                                         "a",     "plan.old", "sub",
                                         "\xC3\x9C" "bung"};
  EXPECT_EQ(macro_names_in(dir), want);
}

// ".json" names its own file, and a name typed as ".json" saves into it; without that file
// the name stands for ".json.json". Either way the list has one ".json" for one file.
TEST(MacroNames, EachListedNameStandsForTheEntryItCameFrom) {
  TempFolder tmp;
  const fs::path dir = tmp.path();
  auto file_of = [&](const char* name) {
    std::optional<fs::path> f = macro_file_in(dir, name);
    return f ? f->filename().string() : std::string("<none>");
  };
  EXPECT_EQ(file_of(".json"), ".json.json");
  EXPECT_EQ(file_of("a"), "a.json");
  EXPECT_EQ(file_of("x.json"), "x.json.json");
  EXPECT_EQ(file_of("C:x"), "<none>");
  touch(dir / ".json.json");
  EXPECT_EQ(macro_names_in(dir), std::vector<std::string>{".json"});
  for (const char* entry : {".json", "..json", "x.json.json"}) touch(dir / entry);
  EXPECT_EQ(file_of(".json"), ".json");
  EXPECT_EQ(file_of("..json"), "..json");
  EXPECT_EQ(file_of("...json"), "...json.json");
  EXPECT_EQ(file_of("x.json"), "x.json.json");
  // ".json.json" would be a second ".json": it waits until ".json" is gone.
  EXPECT_EQ(macro_names_in(dir), (std::vector<std::string>{"..json", ".json", "x.json"}));
  fs::remove(dir / ".json");
  EXPECT_EQ(file_of(".json"), ".json.json");
  EXPECT_EQ(macro_names_in(dir), (std::vector<std::string>{"..json", ".json", "x.json"}));
}
