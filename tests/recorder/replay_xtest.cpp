// Replaying macros on the private X server: what reaches the server and the probe window,
// in which order and with which gaps, passes and loops, stops, and the refused starts.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "core/paths.h"
#include "recorder/macro_file.h"
#include "recorder_fixture.h"
#include "support/key_state.h"
#include "support/record_observer.h"

namespace {

using namespace rectest;
using testsupport::DeviceRecord;
using testsupport::ProbeEvent;
using testsupport::RecordObserver;

const int AX = kProbeX + 50, AY = kProbeY + 50;
const int BX = kProbeX + 300, BY = kProbeY + 350;

std::vector<MacroEvent> click(double t, int x = AX, int y = AY, const char* b = "L") {
  return {MacroEvent::mouse(t, "down", b, x, y), MacroEvent::mouse(t, "up", b, x, y)};
}

std::vector<MacroEvent> operator+(std::vector<MacroEvent> a, const std::vector<MacroEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<DeviceRecord> buttons(const std::vector<DeviceRecord>& all) {
  std::vector<DeviceRecord> out;
  for (const DeviceRecord& r : all)
    if (r.type == ButtonPress || r.type == ButtonRelease) out.push_back(r);
  return out;
}

std::size_t presses(testsupport::ProbeWindow& p) {
  std::size_t n = 0;
  for (const ProbeEvent& e : p.events()) n += e.type == ButtonPress;
  return n;
}

// Runs the replay to its end, with the event loop going, so _play_done has run.
bool play_to_end(double seconds = 10) {
  app().start_play();
  if (!app().playing) return false;
  return pump_until(
      [] { return !app().playing && status() != "Playing ..." && !app()._play_settling; },
      seconds);
}

long long ms_between(const DeviceRecord& a, const DeviceRecord& b) {
  return static_cast<long long>(b.server_time) - static_cast<long long>(a.server_time);
}

constexpr int VK_A = 0x41, VK_B = 0x42, VK_LCONTROL = 162;

// What the server holds down, asked on a connection of the test's own.
class ServerInput {
 public:
  ServerInput() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("XOpenDisplay");
  }
  ~ServerInput() { XCloseDisplay(display_); }
  ServerInput(const ServerInput&) = delete;
  ServerInput& operator=(const ServerInput&) = delete;

  unsigned buttons() { return query().mask & (Button1Mask | Button2Mask | Button3Mask); }
  POINT pointer() {
    const Pointer p = query();
    return {p.x, p.y};
  }
  KeyCode keycode(KeySym key) { return testsupport::keycode_of(key); }
  bool key_down(KeySym key) { return testsupport::is_down(keycode(key)); }

 private:
  struct Pointer {
    int x, y;
    unsigned mask;
  };
  Pointer query() {
    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y, mask};
  }
  Display* display_;
};

class ReplayTest : public RecorderTest {};

// Times 0.05, 0.05 and 0.2 twice: the first press 50 ms after the start, its release and
// the second press right after it, the right button 150 ms later, and the second pass
// 50 ms after the end of the first. Gaps are never shorter than recorded (server times
// are whole milliseconds: 1 ms of slack).
TEST_F(ReplayTest, SendsTheMacroWithItsGapsPassAfterPass) {
  set_current({MacroEvent::mouse(0.05, "down", "L", AX, AY),
               MacroEvent::mouse(0.05, "up", "L", AX, AY),
               MacroEvent::mouse(0.2, "down", "R", BX, BY),
               MacroEvent::mouse(0.2, "up", "R", BX, BY)});
  app().v_reps.set("2");
  RecordObserver observer;
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(play_to_end());
  ASSERT_TRUE(observer.wait_until([](auto& e) { return buttons(e).size() >= 8; }));
  const std::vector<DeviceRecord> b = buttons(observer.events());
  ASSERT_EQ(b.size(), 8u);
  const int types[] = {ButtonPress, ButtonRelease, ButtonPress, ButtonRelease};
  const unsigned details[] = {1, 1, 3, 3};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(b[i].type, types[i % 4]) << i;
    EXPECT_EQ(b[i].detail, details[i % 4]) << i;
    EXPECT_EQ(b[i].root_x, i % 4 < 2 ? AX : BX) << i;
    EXPECT_EQ(b[i].root_y, i % 4 < 2 ? AY : BY) << i;
  }
  EXPECT_GE(b[0].received - begin, 50ms);
  EXPECT_GE(ms_between(b[1], b[2]), 149);
  EXPECT_GE(ms_between(b[3], b[4]), 49);
  EXPECT_GE(ms_between(b[5], b[6]), 149);
  // The same clicks reached the probe window where they were recorded.
  std::vector<ProbeEvent> seen = probe().wait_for(8);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[2].x_root, BX);
  EXPECT_EQ(seen[2].detail, 3u);
  EXPECT_EQ(status(), "Macro ready (4 steps)");
}

// A time lower than the one before is sent at once, and the next gap counts from it.
TEST_F(ReplayTest, ATimeGoingBackIsSentAtOnce) {
  set_current(click(0.2) + click(0.05, BX, BY) + click(0.15));
  RecordObserver observer;
  ASSERT_TRUE(play_to_end());
  ASSERT_TRUE(observer.wait_until([](auto& e) { return buttons(e).size() >= 6; }));
  const std::vector<DeviceRecord> b = buttons(observer.events());
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[2].root_x, BX);
  EXPECT_LT(ms_between(b[1], b[2]), 90);  // far from the 150 ms a wrong wait would take
  EXPECT_GE(ms_between(b[3], b[4]), 99);
}

TEST_F(ReplayTest, KeysReachTheFocusedWindowWhateverTheKindIsCalled) {
  MacroEvent odd = MacroEvent::key(0.02, 0x44, true);  // D, of a kind that is not "m"
  odd.kind = 'x';
  MacroEvent odd_up = MacroEvent::key(0.02, 0x44, false);
  odd_up.kind = 'x';
  set_current({MacroEvent::key(0.01, 0x43, true), MacroEvent::key(0.01, 0x43, false), odd,
               odd_up});
  ASSERT_TRUE(play_to_end());
  std::vector<ProbeEvent> seen = probe().wait_for(4);
  ASSERT_EQ(seen.size(), 4u);
  const KeySym syms[] = {XK_c, XK_c, XK_d, XK_d};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].type, i % 2 ? KeyRelease : KeyPress) << i;
    EXPECT_EQ(seen[i].keysym, syms[i]) << i;
  }
}

TEST_F(ReplayTest, RepetitionsDecideThePasses) {
  struct Case {
    const char* reps;
    std::size_t passes;
  };
  for (const Case c : {Case{"3", 3}, Case{"2.9", 2}, Case{"0", 1}, Case{"-4", 1},
                       Case{"abc", 1}, Case{" 2 ", 2}}) {
    SCOPED_TRACE(c.reps);
    set_current(click(0.01));
    app().v_reps.set(c.reps);
    probe().clear();
    ASSERT_TRUE(play_to_end());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(presses(probe()), c.passes);
  }
}

TEST_F(ReplayTest, TheLoopRunsPastTheRepetitionsUntilStopped) {
  set_current(click(0.01));
  app().v_reps.set("3");
  app().v_loop.set(true);
  app().start_play();
  ASSERT_TRUE(app().playing);
  EXPECT_EQ(status(), "Playing ...");
  EXPECT_TRUE(pump_until([] { return presses(probe()) >= 8; }));
  EXPECT_TRUE(app().playing);
  app().toggle_play();  // the play hotkey's action stops it
  EXPECT_FALSE(app().playing);
  ASSERT_TRUE(pump_until([] { return status() == "Macro ready (2 steps)"; }));
  std::this_thread::sleep_for(60ms);
  const std::size_t after_stop = presses(probe());
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(presses(probe()), after_stop);
}

// A stop in a gap of 10 s ends the replay at once; the status line keeps its text until
// _play_done comes, which the event loop runs.
TEST_F(ReplayTest, AStopInALongGapEndsTheReplayWithinASlice) {
  set_current(click(0.02) + click(10.0, BX, BY));
  app().start_play();
  ASSERT_TRUE(pump_until([] { return presses(probe()) >= 1; }));
  const auto stopped = std::chrono::steady_clock::now();
  app().stop_play();
  EXPECT_FALSE(app().playing);
  EXPECT_EQ(status(), "Playing ...");
  ASSERT_TRUE(pump_until([] { return status() == "Macro ready (4 steps)"; }, 2));
  // Generous against a loaded machine, far below the 10 s gap.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(presses(probe()), 1u);
}

// Stops between a recorded press and its release (the Stop button's command, the play
// hotkey's action): the replay lets go of what it pressed, the button where the pointer is
// now, and the next move is no drag.
TEST_F(ReplayTest, AStopBetweenPressAndReleaseLeavesNothingHeld) {
  ServerInput server;
  for (auto stop : {&Varnoll::stop_play, &Varnoll::toggle_play}) {
    SCOPED_TRACE(stop == &Varnoll::stop_play ? "stop_play" : "toggle_play");
    set_current({MacroEvent::key(0.02, VK_LCONTROL, true),
                 MacroEvent::mouse(0.02, "down", "L", AX, AY),
                 MacroEvent::mouse(5.0, "up", "L", AX, AY),
                 MacroEvent::key(5.0, VK_LCONTROL, false)});
    probe().clear();
    app().toggle_play();
    ASSERT_TRUE(pump_until([] { return presses(probe()) >= 1; }));
    EXPECT_EQ(server.buttons(), unsigned{Button1Mask});
    EXPECT_TRUE(server.key_down(XK_Control_L));
    xdotool("mousemove " + std::to_string(BX) + " " + std::to_string(BY));
    (app().*stop)();
    ASSERT_TRUE(pump_until([] { return !app().playing && !app()._play_settling; }));
    EXPECT_EQ(server.buttons(), 0u);
    EXPECT_FALSE(server.key_down(XK_Control_L));
    EXPECT_EQ(server.pointer().x, BX);
    EXPECT_EQ(server.pointer().y, BY);
    // The button first, then Ctrl, as a chord comes apart.
    const std::vector<ProbeEvent> seen = probe().wait_for(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].type, ButtonRelease);
    EXPECT_EQ(seen[2].x_root, BX);
    EXPECT_EQ(seen[3].type, KeyRelease);
    EXPECT_EQ(seen[3].keysym, XK_Control_L);
  }
}

// A macro that ends, by any way a replay ends, with keys or buttons down: nothing stays
// held. A hotkey chord recorded whole ends with Ctrl down after a release that came first.
TEST_F(ReplayTest, WhateverEndsAReplayNothingItPressedStaysHeld) {
  ServerInput server;
  struct Case {
    const char* what;
    std::vector<MacroEvent> events;
  };
  MacroEvent off_screen = MacroEvent::mouse(0.03, "move", "", AX, AY);
  off_screen.x = 1LL << 40;
  const Case cases[] = {
      {"a key and a button down at the end",
       {MacroEvent::key(0.01, VK_A, true), MacroEvent::mouse(0.02, "down", "R", AX, AY)}},
      {"a recorded chord: Ctrl released first, pressed last",
       std::vector{MacroEvent::key(0.01, VK_LCONTROL, false)} + click(0.02) + click(0.03) +
           std::vector{MacroEvent::key(0.04, VK_LCONTROL, true)}},
      {"an event it cannot carry out after the presses",
       {MacroEvent::mouse(0.01, "down", "M", AX, AY), MacroEvent::key(0.02, VK_A, true),
        off_screen, MacroEvent::key(0.04, VK_A, false)}},
      // Only the low byte of a key code reaches the system: 0x141 is the A key.
      {"a key pressed under a wider code, released under its low byte, pressed again",
       {MacroEvent::key(0.01, 0x100 | VK_A, true), MacroEvent::key(0.02, VK_A, false),
        MacroEvent::key(0.03, 0x100 | VK_LCONTROL, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_current(c.events);
    app().v_reps.set("2");
    ASSERT_TRUE(play_to_end());
    EXPECT_EQ(server.buttons(), 0u);
    EXPECT_FALSE(server.key_down(XK_a));
    EXPECT_FALSE(server.key_down(XK_Control_L));
  }
}

// A key that another client holds before the replay, and that the macro never presses, is
// still held after it: the replay lets go only of its own presses.
TEST_F(ReplayTest, AKeyHeldByAnotherClientStaysHeld) {
  ServerInput server;
  xdotool("keydown Shift_L");
  set_current({MacroEvent::key(0.01, VK_A, true), MacroEvent::key(0.02, VK_A, false),
               MacroEvent::key(0.03, VK_B, true)});
  RecordObserver observer;
  ASSERT_TRUE(play_to_end());
  EXPECT_TRUE(server.key_down(XK_Shift_L));
  EXPECT_FALSE(server.key_down(XK_b));
  const KeyCode shift = server.keycode(XK_Shift_L);
  EXPECT_EQ(observer.count(KeyRelease, shift), 0u);
  EXPECT_EQ(observer.count(KeyRelease, server.keycode(XK_b)), 1u);
  xdotool("keyup Shift_L");
  EXPECT_FALSE(server.key_down(XK_Shift_L));
}

// A stop and a new start at once: the start is refused until the stopped replay's input
// has been handled, and then only the new macro plays; the old thread, already in its
// first gap, sends nothing.
TEST_F(ReplayTest, AStartRightAfterAStopWaitsForTheStoppedReplay) {
  set_current(click(0.1, AX, AY));
  app().start_play();
  std::this_thread::sleep_for(40ms);  // the old thread has its copy and sleeps
  app().stop_play();
  set_current(click(0.4, BX, BY));
  const std::uint64_t run = app().play_run;
  app().start_play();
  EXPECT_FALSE(app().playing);
  EXPECT_EQ(app().play_run, run);
  ASSERT_TRUE(pump_until([] { return !app()._play_settling; }));
  EXPECT_EQ(status(), "Macro ready (2 steps)");
  ASSERT_TRUE(play_to_end());
  std::this_thread::sleep_for(50ms);
  std::vector<ProbeEvent> seen = probe().events();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].x_root, BX);
  EXPECT_EQ(seen[0].y_root, BY);
}

// An error in _play_done (the status line is gone when it comes) or in a start after it
// has claimed the replay: no refusal is left behind, and the next start plays.
TEST_F(ReplayTest, AnErrorAtTheEndOrTheStartLeavesNoRefusalBehind) {
  const std::string label = app().macro_status_lbl;
  set_current(click(0.01));
  app().start_play();
  ASSERT_TRUE(app().playing);
  app().macro_status_lbl = ".gone";
  const bool settled = pump_until([] { return !app().playing && !app()._play_settling; }, 3);
  app().macro_status_lbl = label;
  EXPECT_TRUE(settled) << "an error in _play_done kept the refusal";

  app().macro_status_lbl = ".gone";
  app().start_play();
  const bool claimed = app().playing, refusing = app()._play_settling;
  app().macro_status_lbl = label;
  EXPECT_FALSE(claimed);
  EXPECT_FALSE(refusing);

  probe().clear();
  ASSERT_TRUE(play_to_end());
  EXPECT_EQ(presses(probe()), 1u);
}

// Posted calls that never stop coming keep the window from ever being idle, as a steady
// stream of input can. Each one looks at the refusal after a replay's end and posts the next.
struct BusyStream {
  using Clock = std::chrono::steady_clock;
  Clock::time_point until, done_at{}, started_at{};
  bool tried_early = false, refused_early = false;

  static void step(std::shared_ptr<BusyStream> s) {
    const auto now = Clock::now();
    if (s->done_at == Clock::time_point{} && status() != "Playing ...") s->done_at = now;
    const bool started = s->started_at != Clock::time_point{};
    if (s->done_at != Clock::time_point{} && !started) {
      if (!s->tried_early && now - s->done_at >= 500ms) {
        s->tried_early = true;
        app().start_play();
        s->refused_early = !app().playing;
      } else if (now - s->done_at >= 1200ms) {
        app().start_play();
        if (app().playing) s->started_at = now;
      }
    }
    if (now < s->until && (!started || now - s->started_at < 100ms))
      uitest::root().post([s] { step(s); });
  }
};

// The refusal holds for a while and then ends at its deadline, while the stream goes on.
TEST_F(ReplayTest, TheRefusalEndsAtItsDeadlineThoughTheWindowIsNeverIdle) {
  using Clock = BusyStream::Clock;
  set_current(click(0.01));
  app().start_play();
  ASSERT_TRUE(app().playing);
  auto stream = std::make_shared<BusyStream>();
  stream->until = Clock::now() + 4s;
  uitest::root().post([stream] { BusyStream::step(stream); });
  uitest::pump_for(0.01);  // returns once the stream has ended
  ASSERT_NE(stream->done_at, Clock::time_point{}) << "_play_done did not come";
  EXPECT_TRUE(stream->refused_early);
  ASSERT_NE(stream->started_at, Clock::time_point{}) << "the refusal outlived its deadline";
  EXPECT_LT(stream->started_at - stream->done_at, 1500ms);
  EXPECT_TRUE(pump_until([] { return !app().playing && !app()._play_settling; }));
}

// Only a file can hold such a position; the replay ends at it, as after any other end.
TEST_F(ReplayTest, APositionOffTheScreenRangeEndsTheReplayThere) {
  const long long far = 1LL << 40;
  set_current(click(0.01) + click(0.02) +
              click(0.03));
  {
    std::lock_guard hold(app().macro_events_lock);
    app().macro_events[2].x = far;
  }
  app().v_reps.set("3");
  ASSERT_TRUE(play_to_end());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe().events().size(), 2u);
  EXPECT_EQ(status(), "Macro ready (6 steps)");
}

TEST_F(ReplayTest, StartsThatAreRefusedChangeNothing) {
  // An empty macro: the line keeps what it showed.
  app().macro_status("m_saved");
  std::uint64_t run = app().play_run;
  app().start_play();
  EXPECT_FALSE(app().playing);
  EXPECT_EQ(app().play_run, run);
  EXPECT_EQ(status(), "Saved");

  // During a recording (the macro replaced by a full one meanwhile).
  start();
  set_current(click(0.01));
  app().toggle_play();
  EXPECT_FALSE(app().playing);
  EXPECT_EQ(app().play_run, run);
  EXPECT_EQ(status(), "Recording ...");
  app().stop_record();

  // During a replay: no second one.
  set_current(click(5.0));
  app().start_play();
  ASSERT_TRUE(app().playing);
  run = app().play_run;
  app().start_play();
  EXPECT_EQ(app().play_run, run);
  app().stop_play();
}

TEST_F(ReplayTest, TheReplayWorksOnACopyTakenAtItsStart) {
  set_current(click(0.05) + click(0.1));
  app().start_play();
  ASSERT_TRUE(pump_until([] { return presses(probe()) >= 1; }));
  set_current({});  // replaced during the replay
  ASSERT_TRUE(pump_until([] { return !app().playing && status() != "Playing ..."; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(presses(probe()), 2u);
  EXPECT_EQ(status(), "No macro recorded");
}

// A macro file that ends by clicking Play or Record, or by pressing a hotkey (which its
// end then lets go of), replays its passes and no more: the replay's own input reaches the
// window and the hotkey poller only after `playing` has cleared, and must not start anything.
TEST_F(ReplayTest, AMacroThatOperatesTheRecorderPlaysOnlyItsOwnPasses) {
  constexpr int VK_F7 = 118, VK_F8 = 119;
  const POINT play = panel_button(app().btn_play);
  const POINT rec = panel_button(app().btn_rec);
  struct Case {
    const char* what;
    std::vector<MacroEvent> tail;
    int reps;
    const char* key;  // the hotkey pressed last, for which the poller runs
  };
  const Case cases[] = {
      {"clicks Play", click(0.1, play.x, play.y), 2, nullptr},
      {"clicks Record", click(0.1, rec.x, rec.y), 2, nullptr},
      {"presses the record hotkey", {MacroEvent::key(0.1, VK_F7, true)}, 1, "F7"},
      {"presses the play hotkey", {MacroEvent::key(0.1, VK_F8, true)}, 1, "F8"},
  };
  testsupport::TempDir tmp("varnoll-replay-file");
  const std::filesystem::path dir = MACRO_DIR;
  MACRO_DIR = tmp.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(tmp.path() / "m.json", std::ios::binary)
        << format_macro_file(click(0.05) + c.tail);
    app().v_macro_sel.set("m");
    app().load_macro();
    ASSERT_EQ(current().size(), 2 + c.tail.size());
    app().v_reps.set(std::to_string(c.reps));
    if (c.key) {
      app().hotkey_running = true;
      std::thread([] { app().hotkey_loop(); }).detach();
    }
    probe().clear();
    const std::uint64_t run = app().play_run;
    app().start_play();
    ASSERT_TRUE(pump_until([] { return !app().playing && !app()._play_settling; }));
    uitest::pump_for(0.3);  // time for a start that should not come
    EXPECT_EQ(presses(probe()), static_cast<std::size_t>(c.reps));
    EXPECT_EQ(app().play_run, run + 1);
    EXPECT_FALSE(app().playing);
    EXPECT_FALSE(app().recording);
    if (c.key) {
      xdotool(std::string("keyup ") + c.key);
      app().hotkey_running = false;
      std::this_thread::sleep_for(100ms);  // the poller is gone before the next case
    }
    if (app().recording) app().stop_record();
    app().stop_play();
    pump_until([] { return !app().playing && !app()._play_settling; });
  }
  MACRO_DIR = dir;
  body_to_top();
}

// The macro replaced by an empty one between the start and the replay thread's copy: with
// the loop switch on (or endless repetitions) the thread has nothing to play and ends at
// once, as after any other end.
TEST_F(ReplayTest, AnEmptyCopyEndsTheReplayAtOnce) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "loop" : "reps");
    std::uint64_t run = 0;
    {
      std::lock_guard hold(app().macro_events_lock);  // as start_play does it
      run = ++app().play_run;
      app().playing = true;
    }
    app().refresh_macro_status();
    std::atomic<bool> ended{false};
    std::thread replay([&] {
      app()._play_thread(std::numeric_limits<long long>::max(), loop, run);
      ended = true;
    });
    const bool in_time = pump_until([&] { return ended.load(); }, 2);
    app().stop_play();  // a spinning thread is let go
    replay.join();
    EXPECT_TRUE(in_time);
    EXPECT_FALSE(app().playing);
    // _play_done came.
    EXPECT_TRUE(pump_until([] { return status() == "No macro recorded"; }));
  }
}

}  // namespace
