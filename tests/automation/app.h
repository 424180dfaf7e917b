// The one Tk root and application object of an automation test process, with a probe window
// where the click runs land and plain widgets of the test's own in the fields the clock,
// the status line and the position capture write.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "core/varnoll.h"
#include "support/probe_window.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace apptest {

// The probe covers this part of the screen, right of where Tk puts its window.
inline constexpr int kProbeX = 700, kProbeY = 100, kProbeW = 500, kProbeH = 500;

// The clock the application object reads while a test controls it.
inline double fake_now = 0.0;

struct App {
  tk::Root* root;
  Varnoll* v;
  testsupport::ProbeWindow* probe;
};

inline App& app() {
  static App a = [] {
    setenv("TZ", "UTC0", 1);
    tzset();
    testsupport::ensure_display();
    std::string error;
    // Neither is ever destroyed: click workers may still read the object at exit.
    tk::Root* root = tk::Root::create(&error).release();
    if (!root) {
      ADD_FAILURE() << "Tk did not start: " << error;
      std::abort();
    }
    auto* v = new Varnoll(*root);
    v->lang = "en";
    auto make = [root](const char* type, const char* path) {
      root->eval({type, path});
      return std::string(path);
    };
    v->status_lbl = make("label", ".t_status");
    v->clock_lbl = make("label", ".t_clock");
    v->date_lbl = make("label", ".t_date");
    v->clicks_lbl = make("label", ".t_clicks");
    v->runtime_lbl = make("label", ".t_runtime");
    v->btn_getpos = make("button", ".t_getpos");
    auto* probe = new testsupport::ProbeWindow(kProbeX, kProbeY, kProbeW, kProbeH);
    // Runs before the server is killed (registered after it): workers that still talk to
    // X would otherwise meet a dead connection, which Xlib answers by exiting with 1.
    static Varnoll* const app_object = v;
    std::atexit([] {
      app_object->clicking = false;
      app_object->playing = false;
      app_object->hotkey_running = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    return App{root, v, probe};
  }();
  return a;
}

inline std::string text_of(const std::string& path) { return app().root->cget(path, "-text"); }

// Runs the event loop until `done` holds; false when a generous limit passes first.
template <class Pred>
bool pump_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    app().root->update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits without running the event loop (the click worker needs none).
template <class Pred>
bool wait_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Each test starts idle, with the schedule off, clicks aimed into the probe and one click
// per second at most, so a stray run stays harmless.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Varnoll& v = *app().v;
    v.stop_clicking();
    v.lang = "en";
    v.v_sched_on.set(false);
    v.v_sched_time.set("12:00");
    v.sched_fired_minute.reset();
    for (tk::StringVar* f : {&v.v_h, &v.v_m, &v.v_ms}) f->set("0");
    v.v_s.set("1");
    v.v_button.set("left");
    v.v_pos.set("fix");
    v.v_x.set(std::to_string(kProbeX + 250));
    v.v_y.set(std::to_string(kProbeY + 250));
    v.v_limit_on.set(false);
    v.v_limit_n.set("100");
    v.wall_clock = [] { return fake_now; };
    // Let any worker of an earlier test see its stop before this test looks at the probe.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    app().probe->clear();
  }
  void TearDown() override { app().v->stop_clicking(); }

  Varnoll& v = *app().v;
  testsupport::ProbeWindow& probe = *app().probe;
};

}  // namespace apptest
