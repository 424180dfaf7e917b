// Recording real input on the private X server: what becomes a macro event, what is left
// out, and how the recording thread and its hooks come and go.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "recorder/macro_file.h"
#include "recorder_fixture.h"
#include "win32/win32.h"

namespace {

using namespace rectest;

constexpr int VK_A = 0x41, VK_B = 0x42, VK_F6 = 117, VK_F9 = 120;

struct Want {
  char kind;
  std::string a, b;  // mouse
  long long x = 0, y = 0;
  int vk = 0;  // key
  bool down = false;
};

Want mouse(const char* a, const char* b, long long x, long long y) { return {'m', a, b, x, y}; }
Want key(int vk, bool down) { return {'k', "", "", 0, 0, vk, down}; }

void expect_events(const std::vector<MacroEvent>& got, const std::vector<Want>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(got[i].kind, want[i].kind);
    if (want[i].kind == 'm') {
      EXPECT_EQ(got[i].a, want[i].a);
      EXPECT_EQ(got[i].b, want[i].b);
      EXPECT_EQ(got[i].x, want[i].x);
      EXPECT_EQ(got[i].y, want[i].y);
    } else {
      EXPECT_EQ(got[i].vk, want[i].vk);
      EXPECT_EQ(got[i].down, want[i].down);
    }
  }
}

// The first event comes some time after the start, and no time goes back.
void expect_times_rising(const std::vector<MacroEvent>& events) {
  ASSERT_FALSE(events.empty());
  EXPECT_GT(events.front().t, 0.0);
  for (std::size_t i = 1; i < events.size(); ++i)
    EXPECT_GE(events[i].t, events[i - 1].t) << "event " << i;
}

std::vector<MacroEvent> moves_of(const std::vector<MacroEvent>& events) {
  std::vector<MacroEvent> moves;
  for (const MacroEvent& e : events)
    if (e.kind == 'm' && e.a == "move") moves.push_back(e);
  return moves;
}

const int X1 = kProbeX + 100, Y1 = kProbeY + 200;
const int X2 = kProbeX + 110, Y2 = kProbeY + 210;
const int X3 = kProbeX + 120, Y3 = kProbeY + 220;

// The same strokes made by another client and by the layer's own XTest calls.
TEST_F(RecorderTest, ButtonsAndKeysFromAnyClientBecomeEvents) {
  struct Source {
    const char* name;
    void (*make)();
  };
  const Source sources[] = {
      {"xdotool",
       [] {
         xdotool("mousemove " + std::to_string(X1) + " " + std::to_string(Y1) + " click 1 " +
                 "mousemove " + std::to_string(X2) + " " + std::to_string(Y2) + " click 3 " +
                 "mousemove " + std::to_string(X3) + " " + std::to_string(Y3) + " click 2 " +
                 "key a");
       }},
      {"layer",
       [] {
         SetCursorPos(X1, Y1);
         mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
         mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
         SetCursorPos(X2, Y2);
         mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
         mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
         SetCursorPos(X3, Y3);
         mouse_event(MOUSEEVENTF_MIDDLEDOWN, 0, 0, 0, 0);
         mouse_event(MOUSEEVENTF_MIDDLEUP, 0, 0, 0, 0);
         keybd_event(VK_A, 0, 0, 0);
         keybd_event(VK_A, 0, KEYEVENTF_KEYUP, 0);
       }},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    start();
    source.make();
    std::vector<MacroEvent> got = wait_events(8);
    std::this_thread::sleep_for(50ms);  // nothing more is on its way
    app().stop_record();
    expect_events(current(), {mouse("down", "L", X1, Y1), mouse("up", "L", X1, Y1),
                              mouse("down", "R", X2, Y2), mouse("up", "R", X2, Y2),
                              mouse("down", "M", X3, Y3), mouse("up", "M", X3, Y3),
                              key(VK_A, true), key(VK_A, false)});
    expect_times_rising(current());
    EXPECT_EQ(status(), "Macro ready (8 steps)");
  }
}

TEST_F(RecorderTest, TheWheelAndExtraButtonsAddNothing) {
  start();
  xdotool("mousemove " + std::to_string(X1) + " " + std::to_string(Y1) +
          " click 4 click 5 click 6 click 7 click 8 click 9 click 1");
  std::vector<MacroEvent> got = wait_events(2);
  std::this_thread::sleep_for(50ms);
  app().stop_record();
  expect_events(current(), {mouse("down", "L", X1, Y1), mouse("up", "L", X1, Y1)});
}

TEST_F(RecorderTest, MovesOnlyWithTheSwitchOnAtTheStart) {
  struct Case {
    bool at_start, during;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.at_start ? "on" : "off");
    app().v_rec_moves.set(c.at_start);
    start();
    app().v_rec_moves.set(c.during);  // read at the start only
    // Dense moves from the layer, then spaced ones from xdotool, then a click to wait for.
    for (int i = 0; i < 40; ++i) {
      SetCursorPos(kProbeX + 10 + i, kProbeY + 10);
      std::this_thread::sleep_for(2ms);
    }
    std::string path;
    for (int i = 0; i < 6; ++i)
      path += "mousemove " + std::to_string(kProbeX + 100 + 20 * i) + " " +
              std::to_string(kProbeY + 100 + 10 * i) + " sleep 0.03 ";
    xdotool(path + "click 1");
    pump_until([] {
      std::vector<MacroEvent> e = current();
      return !e.empty() && e.back().a == "up";
    });
    app().stop_record();
    const std::vector<MacroEvent> events = current();
    const std::vector<MacroEvent> moves = moves_of(events);
    ASSERT_EQ(events.size() - moves.size(), 2u);  // the click
    EXPECT_EQ(events.back().a, "up");
    if (!c.at_start) {
      EXPECT_TRUE(moves.empty());
      continue;
    }
    // The xdotool moves are 30 ms apart, so each of them is recorded; the layer's 2 ms
    // steps are thinned out.
    ASSERT_GE(moves.size(), 6u);
    EXPECT_LT(moves.size(), 6u + 40u);
    EXPECT_GE(moves.front().t, 0.015);
    for (std::size_t i = 1; i < moves.size(); ++i)
      EXPECT_GE(moves[i].t - moves[i - 1].t, 0.015) << "move " << i;
    const MacroEvent& last = moves.back();
    EXPECT_EQ(last.b, "");
    EXPECT_EQ(last.x, kProbeX + 200);
    EXPECT_EQ(last.y, kProbeY + 150);
    expect_times_rising(events);
  }
}

TEST_F(RecorderTest, TheThreeHotkeysAreNeverRecorded) {
  start();
  xdotool("key F6 F7 F8 a");
  wait_events(2);
  // A hotkey changed during the recording is left out from then on; its old key is not.
  app().v_hotkey.set("F9");
  ASSERT_EQ(app()._hotkey_vk, VK_F9);
  xdotool("key F9 F6 b");
  wait_events(6);
  std::this_thread::sleep_for(50ms);
  app().stop_record();
  app().v_hotkey.set("F6");
  uitest::pump_for(0.02);
  expect_events(current(), {key(VK_A, true), key(VK_A, false), key(VK_F6, true),
                            key(VK_F6, false), key(VK_B, true), key(VK_B, false)});
}

TEST_F(RecorderTest, StopEndsTheThreadAndRemovesItsHooks) {
  const DWORD tid = start();
  ASSERT_TRUE(thread_alive(tid));
  EXPECT_NE(app().h_mouse.load(), nullptr);
  EXPECT_NE(app().h_kb.load(), nullptr);
  EXPECT_EQ(app()._mouse_cb.load() != nullptr && app()._kb_cb.load() != nullptr, true);
  EXPECT_EQ(status(), "Recording ...");

  app().stop_record();
  EXPECT_FALSE(app().recording);
  EXPECT_EQ(app().record_thread_id, 0u);
  EXPECT_TRUE(pump_until([tid] { return !thread_alive(tid); }));
  EXPECT_EQ(app().h_mouse.load(), nullptr);
  EXPECT_EQ(app().h_kb.load(), nullptr);
  EXPECT_EQ(status(), "No macro recorded");

  // Input after the stop is not recorded.
  xdotool("mousemove " + std::to_string(X1) + " " + std::to_string(Y1) + " click 1 key a");
  uitest::pump_for(0.1);
  EXPECT_TRUE(current().empty());
  // A second stop changes nothing.
  app().stop_record();
  EXPECT_EQ(status(), "No macro recorded");
}

// A stop right after a start, and a start right after a stop: every thread ends, and the
// hooks of a thread that is still ending add nothing to the next recording.
TEST_F(RecorderTest, QuickStopsAndRestartsLeaveOneRecordingWithItsOwnEvents) {
  std::vector<DWORD> ids;
  for (int i = 0; i < 15; ++i) {
    ids.push_back(start());
    app().stop_record();
  }
  // A click made just before a stop may still be on its way to the old thread's hooks when
  // the next recording starts; it is not the next recording's.
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    ids.push_back(start());
    SetCursorPos(X1, Y1);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    app().stop_record();
    ids.push_back(start());
    std::this_thread::sleep_for(30ms);
    app().stop_record();
    EXPECT_TRUE(current().empty());
  }
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ids.push_back(start());
    app().stop_record();
    ids.push_back(start());
    SetCursorPos(X1, Y1);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    wait_events(2);
    std::this_thread::sleep_for(30ms);
    app().stop_record();
    expect_events(current(), {mouse("down", "L", X1, Y1), mouse("up", "L", X1, Y1)});
  }
  EXPECT_TRUE(pump_until([&] {
    for (DWORD id : ids)
      if (thread_alive(id)) return false;
    return true;
  })) << "a recording thread did not end";
}

TEST_F(RecorderTest, StartDropsTheMacroAndAnEmptyStopShowsIdle) {
  set_current({MacroEvent::key(0.1, VK_A, true), MacroEvent::key(0.2, VK_A, false)});
  app().refresh_macro_status();
  ASSERT_EQ(status(), "Macro ready (2 steps)");
  start();
  EXPECT_TRUE(current().empty());
  EXPECT_EQ(status(), "Recording ...");
  app().stop_record();
  EXPECT_EQ(status(), "No macro recorded");
  EXPECT_EQ(uitest::opt(app().btn_rec, "-text"), "Record");
}

TEST_F(RecorderTest, NoRecordingWhileAReplayRuns) {
  const std::vector<MacroEvent> macro{MacroEvent::key(10.0, VK_A, true)};
  set_current(macro);
  app().start_play();
  ASSERT_TRUE(app().playing);
  const std::uint64_t run = app().record_run;
  for (int i = 0; i < 2; ++i) {
    if (i == 0)
      app().start_record();
    else
      app().toggle_record();
    EXPECT_FALSE(app().recording);
    EXPECT_EQ(app().record_run, run);
    EXPECT_EQ(current().size(), 1u);
    EXPECT_EQ(status(), "Playing ...");
    EXPECT_EQ(uitest::opt(app().btn_rec, "-text"), "Record");
  }
  app().stop_play();
}

TEST_F(RecorderTest, AClickRunDuringARecordingIsRecorded) {
  Varnoll& v = app();
  v.v_pos.set("fix");
  v.v_x.set(std::to_string(X2));
  v.v_y.set(std::to_string(Y2));
  v.v_button.set("right");
  for (tk::StringVar* f : {&v.v_h, &v.v_m, &v.v_s}) f->set("0");
  v.v_ms.set("20");
  v.v_limit_on.set(true);
  v.v_limit_n.set("3");
  start();
  v.start_clicking();
  wait_events(6);
  pump_until([&] { return !v.clicking; });
  std::this_thread::sleep_for(50ms);
  v.stop_record();
  v.stop_clicking();
  v.v_limit_on.set(false);
  v.v_button.set("left");
  v.v_pos.set("cur");
  std::vector<Want> want;
  for (int i = 0; i < 3; ++i) {
    want.push_back(mouse("down", "R", X2, Y2));
    want.push_back(mouse("up", "R", X2, Y2));
  }
  expect_events(current(), want);
}

// The poller's post of toggle_record starts and stops; the key itself leaves no trace.
TEST_F(RecorderTest, TheRecordHotkeyStartsAndStopsWithoutATrace) {
  app().hotkey_running = true;
  std::thread([] { app().hotkey_loop(); }).detach();
  xdotool("keydown F7 sleep 0.1 keyup F7");
  EXPECT_TRUE(pump_until([] { return app().recording.load(); }));
  started_elsewhere();
  xdotool("key b");
  wait_events(2);
  xdotool("keydown F7 sleep 0.1 keyup F7");
  EXPECT_TRUE(pump_until([] { return !app().recording; }));
  app().hotkey_running = false;
  std::this_thread::sleep_for(100ms);  // the poller is gone before the next test
  uitest::pump_for(0.05);
  EXPECT_FALSE(app().recording);
  expect_events(current(), {key(VK_B, true), key(VK_B, false)});
}

// The clicks that operate the recorder stay out of the macro: the one that starts it on the
// record button, those on play and stop, and the press and release of the one that stops
// it, also when the hook has recorded the press before the window handles it. Saved and
// replayed, the macro is the user's own click and ends idle, the macro kept.
TEST_F(RecorderTest, TheRecordersOwnClicksStayOutOfTheMacro) {
  const POINT rec = panel_button(app().btn_rec);
  const POINT play = panel_button(app().btn_play);
  const POINT stop = panel_button(app().btn_playstop);
  uitest::click_at(rec.x, rec.y);
  ASSERT_TRUE(pump_until([] { return app().recording.load(); }));
  started_elsewhere();
  EXPECT_EQ(uitest::opt(app().btn_rec, "-text"), "\u25CF Stop");
  uitest::click_at(X1, Y1);
  uitest::click_at(play.x, play.y);
  uitest::click_at(stop.x, stop.y);
  ASSERT_TRUE(pump_until([] { return current().size() >= 2; }));

  // The stopping press reaches the hook while the window is not looking.
  xdotool("mousemove " + std::to_string(rec.x) + " " + std::to_string(rec.y) + " mousedown 1");
  const auto limit = std::chrono::steady_clock::now() + 3s;
  while (current().size() < 3 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(current().size(), 3u) << "the hook did not record the press";
  uitest::pump_for(0.1);
  EXPECT_TRUE(app().recording);
  EXPECT_EQ(current().size(), 2u) << "the window did not take the press out";
  xdotool("mouseup 1");
  ASSERT_TRUE(pump_until([] { return !app().recording; }));
  std::this_thread::sleep_for(50ms);  // a late release reaches the hooks
  uitest::pump_for(0.05);
  const std::vector<Want> user_click{mouse("down", "L", X1, Y1), mouse("up", "L", X1, Y1)};
  expect_events(current(), user_click);
  EXPECT_EQ(uitest::opt(app().btn_rec, "-text"), "Record");

  testsupport::TempDir tmp("varnoll-own-clicks");
  const std::filesystem::path dir = MACRO_DIR;
  MACRO_DIR = tmp.path();
  app().v_macro_name.set("own");
  app().save_macro();
  MACRO_DIR = dir;
  std::ifstream in(tmp.path() / "own.json", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::optional<std::vector<MacroEvent>> saved = parse_macro_file(bytes);
  ASSERT_TRUE(saved);
  expect_events(*saved, user_click);

  probe().clear();
  app().start_play();
  ASSERT_TRUE(pump_until([] { return !app().playing && !app()._play_settling; }));
  uitest::pump_for(0.2);
  EXPECT_FALSE(app().recording);
  EXPECT_FALSE(app().playing);
  expect_events(current(), user_click);
  EXPECT_EQ(status(), "Macro ready (2 steps)");
  EXPECT_EQ(probe().events().size(), 2u);
  body_to_top();
  SetCursorPos(kProbeX + 5, kProbeY + 5);
}

// Waits, without running the event loop (the window is busy), until the hooks have recorded
// at least `n` events.
bool hooks_recorded(std::size_t n) {
  const auto limit = std::chrono::steady_clock::now() + 5s;
  while (current().size() < n && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1ms);
  return current().size() >= n;
}

std::string at(long long x, long long y) {
  return "mousemove " + std::to_string(x) + " " + std::to_string(y) + " ";
}

// The record hotkey pressed as a chord, or the record button pressed with Space, at the start
// and at the stop, each let go once the recording has started or stopped: neither half of
// the keys that did it is in the macro.
TEST_F(RecorderTest, TheKeysThatStartAndStopLeaveNoHalf) {
  constexpr int VK_LCONTROL = 0xA2, VK_SPACE = 32;
  struct Case {
    const char* what;
    bool poller;
    const char* press;
    const char* release;
  };
  const Case cases[] = {
      {"Ctrl+F7", true, "keydown Control_L sleep 0.05 keydown F7", "keyup F7 keyup Control_L"},
      {"Space on the focused record button", false, "keydown space", "keyup space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.poller) {
      app().hotkey_running = true;
      std::thread([] { app().hotkey_loop(); }).detach();
    } else {
      panel_button(app().btn_rec);
      uitest::eval({"focus", "-force", app().btn_rec});
      uitest::pump_for(0.05);
    }
    for (bool recording : {true, false}) {
      xdotool(c.press);
      ASSERT_TRUE(pump_until([&] { return app().recording == recording; }));
      uitest::pump_for(0.05);
      xdotool(c.release);
      if (recording) {
        started_elsewhere();
        xdotool(at(X1, Y1) + "click 1");
        wait_events(2);
      }
    }
    app().hotkey_running = false;
    std::this_thread::sleep_for(100ms);  // the poller is gone before the next case
    uitest::pump_for(0.1);
    for (const MacroEvent& e : current())
      EXPECT_FALSE(e.kind == 'k' && (e.vk == VK_LCONTROL || e.vk == VK_SPACE)) << e.vk;
    expect_events(current(), {mouse("down", "L", X1, Y1), mouse("up", "L", X1, Y1)});
    body_to_top();
    probe().focus();
  }
}

// A button and a key held when the recording stops, the key repeating by then: the macro
// keeps their earlier strokes and none of the presses after their last releases.
TEST_F(RecorderTest, WhatIsHeldAcrossTheStopLeavesNoPress) {
  start();
  xdotool("key b " + at(X1, Y1) + "click 1 " + at(X2, Y2) + "mousedown 1 keydown b");
  // The server repeats the held key: wait for two presses more than the tap's.
  EXPECT_TRUE(pump_until([] {
    int presses = 0;
    for (const MacroEvent& e : current()) presses += e.kind == 'k' && e.down;
    return presses >= 3;
  })) << "the held key does not repeat";
  app().stop_record();
  xdotool("keyup b mouseup 1");
  uitest::pump_for(0.1);
  expect_events(current(), {key(VK_B, true), key(VK_B, false), mouse("down", "L", X1, Y1),
                            mouse("up", "L", X1, Y1)});
}

// Gives the pointer the button map `map` on the test's server while it lives, as xmodmap's
// "pointer = ..." does, and puts the old one back.
class PointerMap {
 public:
  explicit PointerMap(std::vector<unsigned char> map) : display_(XOpenDisplay(nullptr)) {
    if (!display_) std::abort();
    old_.resize(256);
    old_.resize(static_cast<std::size_t>(
        XGetPointerMapping(display_, old_.data(), static_cast<int>(old_.size()))));
    map.resize(old_.size());
    for (std::size_t i = 3; i < map.size(); ++i) map[i] = old_[i];
    EXPECT_EQ(XSetPointerMapping(display_, map.data(), static_cast<int>(map.size())),
              MappingSuccess);
    XSync(display_, False);
  }
  ~PointerMap() {
    XSetPointerMapping(display_, old_.data(), static_cast<int>(old_.size()));
    XCloseDisplay(display_);
  }
  PointerMap(const PointerMap&) = delete;
  PointerMap& operator=(const PointerMap&) = delete;

 private:
  Display* display_;
  std::vector<unsigned char> old_;
};

// The stopping click on the record button reaches the hook and is followed by a run of
// clicks elsewhere, all before the busy window handles the stop; with the buttons as they
// are, and swapped (the hook then sees the physical right button, the window its left).
// The stopping click is left out, the clicks after it stay.
TEST_F(RecorderTest, TheStoppingClickIsLeftOutHoweverLateTheWindowSeesIt) {
  struct Case {
    const char* what;
    std::vector<unsigned char> map;
    int physical;
    const char* b;
  };
  const Case cases[] = {{"buttons as they are", {1, 2, 3}, 1, "L"},
                        {"buttons swapped", {3, 2, 1}, 3, "R"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointerMap map(c.map);
    const POINT rec = panel_button(app().btn_rec);
    const std::string click = "click " + std::to_string(c.physical) + " ";
    xdotool(at(rec.x, rec.y) + click);
    ASSERT_TRUE(pump_until([] { return app().recording.load(); }));
    started_elsewhere();
    // From here until the stop the window is not looking.
    std::string clicks = at(rec.x, rec.y) + click + at(X1, Y1);
    for (int i = 0; i < 5; ++i) clicks += click + "sleep 0.02 ";
    xdotool(clicks);
    ASSERT_TRUE(hooks_recorded(12)) << "the hook did not record every click";
    EXPECT_TRUE(app().recording);
    ASSERT_TRUE(pump_until([] { return !app().recording; }));
    uitest::pump_for(0.1);
    std::vector<Want> want;
    for (int i = 0; i < 5; ++i) {
      want.push_back(mouse("down", c.b, X1, Y1));
      want.push_back(mouse("up", c.b, X1, Y1));
    }
    expect_events(current(), want);
    body_to_top();
  }
  SetCursorPos(kProbeX + 5, kProbeY + 5);
}

}  // namespace

namespace {

using namespace rectest;

// Closing destroys the window for good, so this runs only in a process of its own, as
// ctest runs every test.
TEST(RecorderClose, ClosingDuringARecordingStopsItFirst) {
  if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
    GTEST_SKIP() << "ends the window: run it alone";
  Varnoll& v = app();
  v.hotkey_running = false;
  v.start_record();
  ASSERT_TRUE(v.recording);
  const DWORD tid = v.record_thread_id;
  // What the button and the status line show when the window is destroyed.
  uitest::eval({"set", "::rec_btn", v.btn_rec});
  uitest::eval({"set", "::status_lbl", v.macro_status_lbl});
  uitest::eval({"rename", "destroy", "::tk_destroy"});
  uitest::eval({"proc", "destroy", "args",
                "set ::rec_at_close [$::rec_btn cget -text]\n"
                "set ::status_at_close [$::status_lbl cget -text]\n"
                "::tk_destroy {*}$args"});
  v.on_close();
  EXPECT_FALSE(v.recording);
  EXPECT_EQ(uitest::eval({"set", "::rec_at_close"}), "Aufnehmen");
  EXPECT_EQ(uitest::eval({"set", "::status_at_close"}), "Kein Makro aufgenommen");
  const auto limit = std::chrono::steady_clock::now() + 5s;
  while (thread_alive(tid) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(thread_alive(tid)) << "the recording thread outlived the window";
}

}  // namespace
