// Replaying macros on the private X server: what reaches the server and the probe window,
// in which order and with which gaps, passes and loops, stops, and the refused starts.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "core/paths.h"
#include "recorder/macro_file.h"
#include "recorder_fixture.h"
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

TEST_F(ReplayTest, AStopBetweenPressAndReleaseLeavesTheButtonDown) {
  set_current({MacroEvent::mouse(0.02, "down", "L", AX, AY),
               MacroEvent::mouse(5.0, "up", "L", AX, AY)});
  app().toggle_play();
  ASSERT_TRUE(app().playing);
  ASSERT_TRUE(pump_until([] { return presses(probe()) >= 1; }));
  app().toggle_play();
  ASSERT_TRUE(pump_until([] { return status() == "Macro ready (2 steps)"; }));
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(probe().events().size(), 1u);
  EXPECT_NE(GetAsyncKeyState(1) & 0x8000, 0) << "the left button should still be down";
  xdotool("mouseup 1");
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

// A macro file that ends by clicking Play or Record, or by pressing (and holding) a
// hotkey, replays its passes and no more: the replay's own input reaches the window and the
// hotkey poller only after `playing` has cleared, and must not start anything.
TEST_F(ReplayTest, AMacroThatOperatesTheRecorderPlaysOnlyItsOwnPasses) {
  constexpr int VK_F7 = 118, VK_F8 = 119;
  const POINT play = panel_button(app().btn_play);
  const POINT rec = panel_button(app().btn_rec);
  struct Case {
    const char* what;
    std::vector<MacroEvent> tail;
    int reps;
    const char* key;  // held at the end, released by the test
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
