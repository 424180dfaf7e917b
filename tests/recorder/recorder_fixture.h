// The whole window of the process (shared with the library tests), a probe window right of
// it where replayed input lands, and helpers to make input and to wait for the recorder's
// threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/varnoll.h"
#include "support/probe_window.h"
#include "support/program.h"
#include "ui/ui_fixture.h"

namespace rectest {

using namespace std::chrono_literals;

// Right of the main window (600 wide at the left edge), clear of it.
inline constexpr int kProbeX = 700, kProbeY = 100, kProbeW = 500, kProbeH = 500;

inline testsupport::ProbeWindow& probe() {
  static auto* p = [] {
    uitest::app();
    return new testsupport::ProbeWindow(kProbeX, kProbeY, kProbeW, kProbeH);
  }();
  return *p;
}

inline Varnoll& app() { return uitest::app(); }

inline std::vector<MacroEvent> current() {
  std::lock_guard hold(app().macro_events_lock);
  return app().macro_events;
}

inline void set_current(std::vector<MacroEvent> events) {
  std::lock_guard hold(app().macro_events_lock);
  app().macro_events = std::move(events);
}

inline std::string status() { return uitest::opt(app().macro_status_lbl, "-text"); }

// Waits, running the event loop, until `done` holds; false when a generous limit passes.
inline bool pump_until(const std::function<bool()>& done, double seconds = 5) {
  return uitest::pump_until(done, seconds);
}

// Waits until the macro holds at least `n` events and returns it.
inline std::vector<MacroEvent> wait_events(std::size_t n, double seconds = 5) {
  pump_until([n] { return current().size() >= n; }, seconds);
  return current();
}

// Whether the thread with this Linux thread id still runs in this process.
inline bool thread_alive(DWORD tid) {
  return tid != 0 && std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

inline void xdotool(const std::string& args) { testsupport::run("xdotool " + args); }

// The centre of a button of the macro panel on the screen, with the panel, which sits low
// in the scrolling body, brought into view (the test scrolls back with body_to_top).
inline POINT panel_button(const std::string& w) {
  uitest::eval({uitest::parent(app().body), "yview", "moveto", "1"});
  uitest::pump_for(0.1);
  const POINT p{uitest::winfo("rootx", w) + uitest::winfo("width", w) / 2,
                uitest::winfo("rooty", w) + uitest::winfo("height", w) / 2};
  EXPECT_LT(p.y, uitest::winfo("rooty", ".") + uitest::winfo("height", ".") - 10)
      << w << " is out of view";
  return p;
}

inline void body_to_top() {
  uitest::eval({uitest::parent(app().body), "yview", "moveto", "0"});
  uitest::pump_for(0.05);
}

// Every test starts with no recording, no replay, the hotkey poller stopped (the tests
// press the hotkeys' keys themselves), English texts and an empty macro. A recording
// thread left running would meet the server's end at exit, so each test waits for its
// recording threads to end.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe();
    stop_poller();
    if (app().recording) app().stop_record();
    app().stop_play();
    pump_until([] { return !app().playing && !app()._play_settling; });
    std::this_thread::sleep_for(40ms);  // an old replay thread sees its stop
    uitest::pump_for(0.05);
    app().v_rec_moves.set(false);
    app().v_reps.set("1");
    app().v_loop.set(false);
    set_current({});
    app().set_lang("en");
    // Parked in the probe, away from the window's buttons.
    SetCursorPos(kProbeX + 5, kProbeY + 5);
    probe().focus();  // typed keys land in the probe, not in a field of the window
    uitest::pump_for(0.02);
    probe().clear();
  }
  void TearDown() override {
    threads_.push_back(app().record_thread_id);
    if (app().recording) app().stop_record();
    app().stop_play();
    EXPECT_TRUE(pump_until([this] {
      for (DWORD tid : threads_)
        if (thread_alive(tid)) return false;
      return !app().playing && !app()._play_settling;
    })) << "a recording or replay thread did not end";
    std::this_thread::sleep_for(40ms);
    uitest::pump_for(0.05);
    set_current({});
    app().refresh_macro_status();
  }

  // Starts a recording and returns the id of its thread, which has its hooks in place.
  DWORD start() {
    app().start_record();
    EXPECT_TRUE(app().recording);
    threads_.push_back(app().record_thread_id);
    return threads_.back();
  }
  // Remembers a recording thread started some other way, for TearDown to wait for.
  void started_elsewhere() { threads_.push_back(app().record_thread_id); }

  static void stop_poller() {
    static bool stopped = false;
    if (stopped) return;
    app().hotkey_running = false;
    std::this_thread::sleep_for(100ms);  // past its current poll
    stopped = true;
  }

 private:
  std::vector<DWORD> threads_;
};

}  // namespace rectest
