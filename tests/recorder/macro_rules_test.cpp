// Which hook messages become which macro events, the replay's repetitions and the status
// text's placeholders.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <sstream>
#include <optional>
#include <string>

#include "recorder/macro_rules.h"

namespace {

const std::array<int, 3> HOTKEYS{117, 118, 119};  // F6, F7, F8

TEST(MouseHookEvent, ButtonsOfTheTableAtTheHookPosition) {
  struct Row {
    UINT message;
    const char* a;
    const char* b;
  };
  const Row rows[] = {{WM_LBUTTONDOWN, "down", "L"}, {WM_LBUTTONUP, "up", "L"},
                      {WM_RBUTTONDOWN, "down", "R"}, {WM_RBUTTONUP, "up", "R"},
                      {WM_MBUTTONDOWN, "down", "M"}, {WM_MBUTTONUP, "up", "M"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    // Buttons are never throttled, whatever the move switch and the last move say.
    for (bool moves : {false, true}) {
      std::optional<MacroEvent> ev = mouse_hook_event(row.message, POINT{-1920, -5}, 0.001,
                                                      moves, 0.0005);
      ASSERT_TRUE(ev);
      EXPECT_EQ(ev->kind, 'm');
      EXPECT_EQ(ev->t, 0.001);
      EXPECT_EQ(ev->a, row.a);
      EXPECT_EQ(ev->b, row.b);
      EXPECT_EQ(ev->x, -1920);  // a monitor left of and above the primary one
      EXPECT_EQ(ev->y, -5);
    }
  }
}

TEST(MouseHookEvent, WheelsExtraButtonsAndUnknownMessagesMakeNothing) {
  const UINT messages[] = {WM_MOUSEWHEEL, WM_MOUSEHWHEEL, WM_XBUTTONDOWN, WM_XBUTTONUP, 0, 515,
                           518, 521};
  for (UINT message : messages)
    EXPECT_FALSE(mouse_hook_event(message, POINT{1, 2}, 5.0, true, 0.0)) << message;
}

TEST(MouseHookEvent, MovesOnlyWithTheSwitchAndAtLeastTheSpacingApart) {
  struct Row {
    bool moves;
    double t, last_move;
    bool recorded;
  };
  const Row rows[] = {
      {false, 1.0, 0.0, false},
      {true, 0.0149, 0.0, false},  // the first 15 ms of a recording hold no move
      {true, 0.015, 0.0, true},    // "at least": the spacing itself is enough
      {true, 1.0, 0.9851, false},
      {true, 1.0, 0.985, true},
      {true, 1.0, 2.0, false},     // a clock that went back records nothing
  };
  for (const Row& row : rows) {
    std::optional<MacroEvent> ev =
        mouse_hook_event(WM_MOUSEMOVE, POINT{30, 40}, row.t, row.moves, row.last_move);
    EXPECT_EQ(ev.has_value(), row.recorded) << row.moves << " " << row.t << " " << row.last_move;
    if (ev) {
      EXPECT_EQ(ev->a, "move");
      EXPECT_EQ(ev->b, "");
      EXPECT_EQ(ev->x, 30);
      EXPECT_EQ(ev->y, 40);
      EXPECT_EQ(ev->t, row.t);
    }
  }
}

TEST(KeyHookEvent, PressesAndReleasesByMessage) {
  struct Row {
    WPARAM message;
    bool down;
  };
  const Row rows[] = {{WM_KEYDOWN, true}, {WM_SYSKEYDOWN, true}, {WM_KEYUP, false},
                      {WM_SYSKEYUP, false}, {0x0102 /* WM_CHAR */, false}};
  for (const Row& row : rows) {
    std::optional<MacroEvent> ev = key_hook_event(row.message, 0x41, 2.5, HOTKEYS);
    ASSERT_TRUE(ev) << row.message;
    EXPECT_EQ(ev->kind, 'k');
    EXPECT_EQ(ev->vk, 0x41);
    EXPECT_EQ(ev->down, row.down) << row.message;
    EXPECT_EQ(ev->t, 2.5);
  }
}

TEST(KeyHookEvent, TheThreeHotkeysAreLeftOutBothWays) {
  for (int vk : HOTKEYS)
    for (WPARAM message : {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP})
      EXPECT_FALSE(key_hook_event(message, static_cast<DWORD>(vk), 1.0, HOTKEYS)) << vk;
  // The neighbours of the hotkeys are ordinary keys.
  EXPECT_TRUE(key_hook_event(WM_KEYDOWN, 116, 1.0, HOTKEYS));
  EXPECT_TRUE(key_hook_event(WM_KEYDOWN, 120, 1.0, HOTKEYS));
  // The hotkeys in force at the event count, whatever they are.
  EXPECT_FALSE(key_hook_event(WM_KEYDOWN, 123, 1.0, {123, 118, 119}));
  EXPECT_TRUE(key_hook_event(WM_KEYDOWN, 117, 1.0, {123, 118, 119}));
}

// A macro written as words: "L+" a left press, "R-" a right release, "mv" a move, "17+" a
// press of the key 17; each event's x tells its place in the recording.
std::vector<MacroEvent> strokes(const std::string& words) {
  std::vector<MacroEvent> events;
  std::istringstream in(words);
  for (std::string w; in >> w;) {
    const long long at = static_cast<long long>(events.size());
    const bool press = w.back() == '+';
    if (w == "mv")
      events.push_back(MacroEvent::mouse(0.1 * at, "move", "", at, 0));
    else if (std::isdigit(static_cast<unsigned char>(w[0])))
      events.push_back(MacroEvent::key(0.1 * at, std::stoi(w), press));
    else
      events.push_back(MacroEvent::mouse(0.1 * at, press ? "down" : "up", w.substr(0, 1), at, 0));
  }
  return events;
}

std::string words(const std::vector<MacroEvent>& events) {
  std::string out;
  for (const MacroEvent& e : events) {
    if (!out.empty()) out += ' ';
    if (e.kind == 'k')
      out += std::to_string(e.vk) + (e.down ? "+" : "-");
    else if (e.a == "move")
      out += "mv";
    else
      out += e.b + (e.a == "down" ? "+" : "-");
  }
  return out;
}

TEST(DropHalfStrokes, LeavesOutWhatStartedBeforeOrOutlastedTheRecording) {
  struct Row {
    const char* what;
    const char* recorded;
    const char* kept;
  };
  const Row rows[] = {
      {"whole strokes stay", "L+ L- 65+ 65- mv R+ R- M+ M-", "L+ L- 65+ 65- mv R+ R- M+ M-"},
      {"a chord's Ctrl on both ends", "162- L+ L- L+ L- 162+", "L+ L- L+ L-"},
      {"Space that pressed the record button", "65+ 65- 32+", "65+ 65-"},
      {"Space that started it", "32- 65+ 65-", "65+ 65-"},
      {"a button held across the stop", "L+ L- mv R+ mv", "L+ L- mv mv"},
      {"a button held since before the start", "mv L- 65+ 65-", "mv 65+ 65-"},
      {"a key repeating across the stop", "65+ 65- 66+ 65+ 65+ 66- 65+", "65+ 65- 66+ 66-"},
      {"repeats before the last release stay", "65+ 65+ 65+ 65- 65+", "65+ 65+ 65+ 65-"},
      {"a key held through the whole recording", "65+ 65+ 65+", ""},
      {"both halves missing their other", "65- L- L+ 65+", ""},
      {"one button's release is not another's", "L+ R- L-", "L+ L-"},
      {"nothing", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<MacroEvent> events = strokes(row.recorded);
    drop_half_strokes(events);
    EXPECT_EQ(words(events), row.kept);
    // What stays keeps its place and its fields.
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LT(events[i - 1].t, events[i].t);
  }
}

TEST(ReplayReps, ReadsTheFieldTheWayTheReplayCountsPasses) {
  struct Row {
    const char* text;
    long long reps;
  };
  const Row rows[] = {
      {"3", 3},     {" 4 ", 4},   {"+3", 3},    {"2.9", 2},  {"1e2", 100}, {"2.", 2},
      {".5", 1},    {"0", 1},     {"0.5", 1},   {"-4", 1},   {"", 1},      {"abc", 1},
      {"3,5", 1},   {"inf", 1},   {"-inf", 1},  {"nan", 1},  {"1e400", 1}, {"Infinity", 1},
      {"3 4", 1},   {"0x10", 1},  {"\t7\n", 7},
  };
  for (const Row& row : rows) EXPECT_EQ(replay_reps(row.text), row.reps) << '"' << row.text << '"';
  // Finite but beyond the counter: as good as endless.
  EXPECT_EQ(replay_reps("1e30"), std::numeric_limits<long long>::max());
  EXPECT_EQ(replay_reps("9223372036854775807"), std::numeric_limits<long long>::max());
  EXPECT_EQ(replay_reps("9223372036854774784"), 9223372036854774784LL);
}

TEST(FillPlaceholders, FillsNamedValuesInOnePass) {
  const std::vector<std::pair<std::string, long long>> n1{{"n", 1}};
  EXPECT_EQ(fill_placeholders("Macro ready ({n} steps)", n1), "Macro ready (1 steps)");
  EXPECT_EQ(fill_placeholders("{n}{n}", {{"n", 12}}), "1212");
  EXPECT_EQ(fill_placeholders("{n} of {m}", {{"n", 2}, {"m", 3}}), "2 of 3");
  EXPECT_EQ(fill_placeholders("{m} {n", n1), "{m} {n");
  EXPECT_EQ(fill_placeholders("{{n}}", n1), "{1}");
  EXPECT_EQ(fill_placeholders("{n}", {{"n", -5}}), "-5");
  // A value is not searched again for placeholders.
  EXPECT_EQ(fill_placeholders("{a}{b}", {{"a", 7}, {"b", 8}}), "78");
}

}  // namespace
