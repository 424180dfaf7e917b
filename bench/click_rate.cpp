// How fast clicks really reach the X server at a 1 ms interval (at the cursor and at a fixed
// position) and at 10 ms, beside xdotool clicking the same way on the same server in the same
// run; and what the exact sleeps cost in CPU during those runs and during a replay.
// Everything is counted at the server through RECORD, with the server's own time stamps.
//
// Beside them, a bare XTest loop under the same rule: what any clicker can reach here.
//
// Run: build/bench/bench_click_rate [clicks]   (default 2000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "automation/precise_sleep.h"
#include "bench_support.h"
#include "core/varnoll.h"
#include "support/record_observer.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::DeviceRecord;
using testsupport::RecordObserver;

constexpr int kX = 1000, kY = 800;  // away from the Tk window: the clicks land on the root

struct Figures {
  std::size_t clicks = 0;
  double seconds = 0;  // first press to last press, server time
  double rate = 0;     // presses per second
  double median_ms = 0, p99_ms = 0, max_ms = 0;
};

// Waits until `clicks` presses have reached the server, then takes their server times.
Figures measure(const RecordObserver& observer, std::size_t clicks) {
  auto presses = [](const std::vector<DeviceRecord>& events) {
    std::vector<double> t;
    for (const DeviceRecord& r : events)
      if (r.type == ButtonPress) t.push_back(static_cast<double>(r.server_time));
    return t;
  };
  observer.wait_until([&](const auto& e) { return presses(e).size() >= clicks; },
                      std::chrono::seconds(60));
  const std::vector<double> t = presses(observer.events());
  Figures f;
  f.clicks = t.size();
  if (t.size() < 2) return f;
  std::vector<double> gaps;
  for (std::size_t i = 1; i < t.size(); ++i) gaps.push_back(t[i] - t[i - 1]);
  f.seconds = (t.back() - t.front()) / 1000.0;
  f.rate = static_cast<double>(t.size() - 1) / f.seconds;
  f.median_ms = bench::quantile(gaps, 0.5);
  f.p99_ms = bench::quantile(gaps, 0.99);
  f.max_ms = *std::max_element(gaps.begin(), gaps.end());
  return f;
}

void print(const char* who, const Figures& f) {
  std::printf("  %-8s %5zu clicks in %6.3f s  %7.1f clicks/s  gaps (server ms) median %.0f"
              "  p99 %.0f  max %.0f\n",
              who, f.clicks, f.seconds, f.rate, f.median_ms, f.p99_ms, f.max_ms);
}

// What the exact sleeps cost between two readings of their counters, over `seconds`.
void print_sleep_cost(const PreciseSleepStats& a, const PreciseSleepStats& b, double seconds) {
  const double sleeps = static_cast<double>(b.sleeps - a.sleeps);
  const double late = static_cast<double>(b.late - a.late);
  std::printf("           exact sleeps: %.1f ms CPU per second spinning; %.0f sleeps, %.0f woke"
              " late (by %.0f us on average)\n",
              static_cast<double>(b.spun_ns - a.spun_ns) / 1e6 / seconds, sleeps, late,
              late > 0 ? static_cast<double>(b.late_ns - a.late_ns) / late / 1e3 : 0.0);
}

Figures varnoll_run(Varnoll& v, std::size_t clicks, int interval_ms, bool fixed) {
  RecordObserver observer;
  v.v_h.set("0");
  v.v_m.set("0");
  v.v_s.set("0");
  v.v_ms.set(std::to_string(interval_ms));
  v.v_pos.set(fixed ? "fix" : "cur");
  v.v_x.set(std::to_string(kX));
  v.v_y.set(std::to_string(kY));
  v.v_button.set("left");
  v.v_limit_on.set(true);
  v.v_limit_n.set(std::to_string(clicks));
  const PreciseSleepStats before = precise_sleep_stats();
  const auto t0 = Clock::now();
  v.start_clicking();
  while (v.clicking) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const PreciseSleepStats after = precise_sleep_stats();
  Figures f = measure(observer, clicks);
  print("varnoll", f);
  print_sleep_cost(before, after, wall);
  return f;
}

Figures xdotool_run(std::size_t clicks, int interval_ms) {
  RecordObserver observer;
  const std::string command = "xdotool click --repeat " + std::to_string(clicks) + " --delay " +
                              std::to_string(interval_ms) + " 1";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
  Figures f = measure(observer, clicks);
  print("xdotool", f);
  return f;
}

// The floor on this machine for a clicker under the same rule: the interval slept, then each
// button change sent and flushed at once (and the move before it at a fixed position), on a
// bare connection of this process.
Figures bare_run(std::size_t clicks, int interval_ms, bool fixed) {
  RecordObserver observer;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return {};
  std::thread([&] {
    for (std::size_t i = 0; i < clicks; ++i) {
      if (i) precise_sleep(interval_ms / 1000.0);
      if (fixed) {
        XTestFakeMotionEvent(d, -1, kX, kY, CurrentTime);
        XFlush(d);
      }
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XFlush(d);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XFlush(d);
    }
  }).join();
  XCloseDisplay(d);
  Figures f = measure(observer, clicks);
  print("bare", f);
  return f;
}

void compare_1ms(const char* what, const Figures& ours, const Figures& theirs) {
  const double ratio = theirs.rate > 0 ? ours.rate / theirs.rate : 0;
  std::printf("  %s: %.1f clicks/s, %.3f x xdotool; target >= 950 clicks/s and >= 1.25 x"
              " xdotool: %s\n",
              what, ours.rate, ratio, bench::met(ours.rate >= 950 && ratio >= 1.25));
}

// A macro shaped like a recorded one: moves and clicks, gaps of 1 ms to 2 s.
std::vector<MacroEvent> replay_macro() {
  constexpr int gaps_ms[] = {1, 1, 2, 5, 10, 20, 1, 50, 5, 2};
  std::vector<MacroEvent> events;
  double t = 0.1;
  for (int i = 0; i < 200; ++i) {
    t += gaps_ms[i % 10] / 1000.0;
    if (i == 50) t += 2.0;
    if (i == 100) t += 1.0;
    if (i == 150) t += 0.5;
    const long long x = kX + i % 7, y = kY;
    switch (i % 4) {
      case 0: events.push_back(MacroEvent::mouse(t, "move", "", x, y)); break;
      case 1: events.push_back(MacroEvent::mouse(t, "down", "L", x, y)); break;
      case 2: events.push_back(MacroEvent::mouse(t, "up", "L", x, y)); break;
      default: events.push_back(MacroEvent::mouse(t, "move", "", x + 3, y + 3)); break;
    }
  }
  return events;
}

void replay_cost(Varnoll& v) {
  const std::vector<MacroEvent> events = replay_macro();
  {
    std::lock_guard hold(v.macro_events_lock);
    v.macro_events = events;
  }
  v.v_reps.set("1");
  v.v_loop.set(false);
  const PreciseSleepStats before = precise_sleep_stats();
  const double cpu0 = bench::cpu_seconds(getpid());
  const auto t0 = Clock::now();
  v.start_play();
  while (v.playing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = bench::cpu_seconds(getpid()) - cpu0;
  const PreciseSleepStats after = precise_sleep_stats();
  std::printf("replay of %zu events over %.2f s (recorded %.2f s): CPU of the bench process"
              " %.1f ms per second\n",
              events.size(), wall, events.back().t, 1000.0 * cpu / wall);
  print_sleep_cost(before, after, wall);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t clicks = argc > 1 ? std::stoul(argv[1]) : 2000;
  const std::size_t slow_clicks = std::max<std::size_t>(clicks / 7, 50);
  const std::string display = testsupport::ensure_display();
  std::printf("private X server %s\n", display.c_str());
  bench::print_load("at the start");

  std::unique_ptr<tk::Root> root = tk::Root::create();
  if (!root) {
    std::fprintf(stderr, "Tk did not start\n");
    return 1;
  }
  auto* v = new Varnoll(*root);  // never destroyed: its workers may outlive main
  SetCursorPos(kX, kY);

  std::printf("1 ms interval, at the cursor:\n");
  const Figures cursor = varnoll_run(*v, clicks, 1, false);
  const Figures peer1 = xdotool_run(clicks, 1);
  bare_run(clicks, 1, false);
  compare_1ms("at the cursor", cursor, peer1);
  std::printf("1 ms interval, at a fixed position:\n");
  const Figures fixed = varnoll_run(*v, clicks, 1, true);
  const Figures peer2 = xdotool_run(clicks, 1);
  bare_run(clicks, 1, true);
  compare_1ms("fixed position", fixed, peer2);
  std::printf("10 ms interval, at the cursor:\n");
  const Figures slow = varnoll_run(*v, slow_clicks, 10, false);
  const Figures peer3 = xdotool_run(slow_clicks, 10);
  bare_run(slow_clicks, 10, false);
  std::printf("  10 ms: %.1f clicks/s (xdotool %.1f); target >= 99.3 clicks/s: %s\n",
              slow.rate, peer3.rate, bench::met(slow.rate >= 99.3));

  replay_cost(*v);
  bench::print_load("at the end");

  v->hotkey_running = false;
  v->clicking = false;
  v->playing = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::fflush(nullptr);
  std::exit(0);  // runs the handler that stops the private X server
}
