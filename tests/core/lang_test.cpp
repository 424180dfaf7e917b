#include "core/lang.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every key, in table order.
constexpr std::array<std::string_view, 60> KEYS{
    "win", "subtitle", "copyright", "desc", "info", "close", "topmost", "grp_click",
    "grp_macro", "sec_click", "interval", "h", "m", "s", "ms", "button", "left", "right",
    "position", "cur", "fix", "getpos", "limit", "count", "sec_time", "clock", "sched",
    "sec_ctrl", "hotkey", "start", "stop", "status", "idle", "run", "wait", "sec_stats",
    "clicks", "runtime", "rec", "play_stop", "rec_moves", "reps", "loop", "macro_name", "save",
    "load", "delete", "macro_list", "m_idle", "m_ready", "m_recording", "m_playing", "m_saved",
    "hotkey_rec", "hotkey_play", "hint", "info_time", "info_click", "info_ctrl", "info_macro",
};

constexpr std::array<std::string_view, 3> LANGUAGES{"de", "en", "es"};

std::string text(std::string_view lang, std::string_view key) {
  const std::string_view* t = lang_text(lang, key);
  if (!t) ADD_FAILURE() << "no text for " << lang << "/" << key;
  return t ? std::string(*t) : std::string();
}

// Splits at every occurrence of `sep`, keeping empty pieces.
std::vector<std::string> split(const std::string& s, std::string_view sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(s.substr(from, at - from));
  parts.push_back(s.substr(from));
  return parts;
}

TEST(LangTable, LanguagesAndKeysInTableOrder) {
  ASSERT_EQ(LANG.size(), LANGUAGES.size());
  for (size_t i = 0; i < LANG.size(); ++i) {
    const auto& [code, table] = LANG[i];
    EXPECT_EQ(code, LANGUAGES[i]);
    ASSERT_EQ(table.size(), KEYS.size()) << code;
    for (size_t k = 0; k < KEYS.size(); ++k) EXPECT_EQ(table[k].first, KEYS[k]) << code;
  }
  EXPECT_EQ(std::set<std::string_view>(KEYS.begin(), KEYS.end()).size(), KEYS.size());
}

TEST(LangTable, NoTextIsEmptyAndEveryLookupFindsItsOwnEntry) {
  for (const auto& [code, table] : LANG)
    for (const auto& entry : table) {
      EXPECT_FALSE(entry.second.empty()) << code << "/" << entry.first;
      EXPECT_EQ(lang_text(code, entry.first), &entry.second) << code << "/" << entry.first;
    }
}

TEST(LangTable, BracesOnlyInThePlaceholdersOfMReadyAndHint) {
  for (const auto& [code, table] : LANG)
    for (const auto& [key, t] : table) {
      std::vector<std::string_view> expected;
      if (key == "m_ready") expected = {"{n}"};
      if (key == "hint") expected = {"{k1}", "{k2}", "{k3}"};
      std::string rest(t);
      for (std::string_view ph : expected) {
        ASSERT_EQ(split(rest, ph).size(), 2u) << code << "/" << key << " needs one " << ph;
        rest.replace(rest.find(ph), ph.size(), "");
      }
      EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << code << "/" << key;
    }
}

TEST(LangTable, ExactTexts) {
  struct Case {
    std::string_view lang, key, expected;
  };
  const Case cases[] = {
      {"es", "grp_click", "AUTOCLIC"},
      {"de", "sched", "Automatisch starten um (HH:MM)"},
      {"en", "m_ready", "Macro ready ({n} steps)"},
      {"de", "stop", "Stopp"},
      {"de", "play_stop", "Stopp"},
      {"en", "stop", "Stop"},
      {"en", "play_stop", "Stop"},
      {"es", "stop", "Parar"},
      {"es", "play_stop", "Parar"},
      {"de", "subtitle", "fuer Automationsaufgaben"},
      {"de", "delete", "Loeschen"},
      {"de", "run", "Laeuft ..."},
      {"en", "win", "Varnoll"},
      {"es", "hotkey", "Tecla rápida (inicio/paro)"},
      // Spelled in bytes: catches a source file read in the wrong encoding.
      {"es", "button", "Bot\xc3\xb3n del rat\xc3\xb3n"},
      {"de", "hint",
       "Tipp: {k1} = Klicker Start/Stopp  \xc2\xb7  {k2} = Aufnahme Start/Stopp  \xc2\xb7  "
       "{k3} = Makro abspielen/stoppen.  Die Hotkeys wirken auch, wenn das Fenster im "
       "Hintergrund liegt."},
      {"en", "info_ctrl",
       "CONTROL\n\n"
       "• Hotkey: The key that starts and stops the auto clicker — even while the window is "
       "in the background (default F6).\n\n"
       "• Start / Stop: Starts or stops the automatic clicking.\n\n"
       "• Status shows whether it is clicking or waiting for a time."},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.lang, c.key), c.expected) << c.lang << "/" << c.key;
}

TEST(LangTable, HintSeparatesItsPartsWithTwoBlanks) {
  for (std::string_view lang : LANGUAGES) {
    const std::string hint = text(lang, "hint");
    const std::vector<std::string> parts = split(hint, "  ");
    ASSERT_EQ(parts.size(), 6u) << lang << ": " << hint;
    EXPECT_EQ(parts[1], "·") << lang;
    EXPECT_EQ(parts[3], "·") << lang;
    EXPECT_EQ(parts[4].back(), '.') << lang;
    for (const std::string& p : parts)
      EXPECT_FALSE(p.empty() || p.front() == ' ' || p.back() == ' ') << lang << ": " << hint;
  }
}

TEST(LangTable, HelpTextsAreHeadingAndParagraphsSeparatedByOneEmptyLine) {
  struct Case {
    std::string_view key;
    std::array<size_t, 3> paragraphs;  // de, en, es
  };
  const Case cases[] = {
      {"info_time", {4, 4, 4}},
      {"info_click", {5, 5, 5}},
      {"info_ctrl", {4, 4, 4}},
      {"info_macro", {7, 7, 7}},
  };
  for (const Case& c : cases)
    for (size_t i = 0; i < LANGUAGES.size(); ++i) {
      const std::string t = text(LANGUAGES[i], c.key);
      const std::vector<std::string> parts = split(t, "\n\n");
      EXPECT_EQ(parts.size(), c.paragraphs[i]) << LANGUAGES[i] << "/" << c.key;
      for (const std::string& p : parts) {
        EXPECT_FALSE(p.empty()) << LANGUAGES[i] << "/" << c.key;
        EXPECT_EQ(p.find('\n'), std::string::npos) << LANGUAGES[i] << "/" << c.key;
      }
      const std::string& heading = parts.front();
      EXPECT_EQ(heading.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos)
          << LANGUAGES[i] << "/" << c.key << ": " << heading;
    }
  EXPECT_EQ(split(text("de", "info_macro"), "\n\n").front(), "MAKRO-REKORDER");
  EXPECT_EQ(split(text("es", "info_time"), "\n\n").front(), "RELOJ Y PROGRAMACIÓN");
}

TEST(LangTable, CopyrightComesFromTheBuildAndIsTheSameInEveryLanguage) {
  for (std::string_view lang : LANGUAGES)
    EXPECT_EQ(text(lang, "copyright"), VARNOLL_COPYRIGHT) << lang;
}

TEST(LangLookup, KeysAndLanguagesCompareExactly) {
  EXPECT_NE(lang_text("de", "start"), nullptr);
  for (std::string_view key : {"START", "Start", "start ", "", "grp-click"})
    EXPECT_EQ(lang_text("de", key), nullptr) << '"' << key << '"';
  for (std::string_view lang : {"fr", "DE", "En", "", "de ", "d"}) {
    EXPECT_EQ(lang_text(lang, "start"), nullptr) << '"' << lang << '"';
    EXPECT_FALSE(is_language(lang)) << '"' << lang << '"';
  }
  for (std::string_view lang : LANGUAGES) EXPECT_TRUE(is_language(lang)) << lang;
}

}  // namespace
