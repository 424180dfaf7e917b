// How exactly the recorder's times follow the X server's own event times: xdotool clicks and
// key presses at a known spacing, recorded by the program's recorder, each recorded gap set
// against the gap between the server's stamps of the same two events (seen through RECORD),
// on the bare desktop and with a window under the pointer that takes the input.
//
// Run: build/bench/bench_record_fidelity [repeats [spacing in ms]]   (default 2000, 2 ms)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "core/varnoll.h"
#include "bench_support.h"
#include "support/probe_window.h"
#include "support/record_observer.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace {

using namespace std::chrono_literals;
using testsupport::DeviceRecord;

// The in-process window covers the top left; the probe lies right of it, and "bare" puts
// the pointer on the root window above the probe.
constexpr int kProbeX = 700, kProbeY = 500, kProbeSize = 400;
constexpr POINT kBare{1000, 200}, kOnProbe{900, 700};
int kSpacingMs = 2;  // the second argument sets it

struct Scenario {
  const char* name;
  bool keys;    // key presses of "a", else clicks of the left button
  bool window;  // the probe under the pointer (and focused) takes the input
};

unsigned keycode_of_a() {
  Display* d = XOpenDisplay(nullptr);
  const unsigned code = d ? XKeysymToKeycode(d, XK_a) : 0;
  if (d) XCloseDisplay(d);
  return code;
}

bool is_press(const MacroEvent& e) { return e.kind == 'm' ? e.a == "down" : e.down; }

// The server's events that the recorder should have made into the macro, in order.
std::vector<DeviceRecord> expected(const std::vector<DeviceRecord>& all, bool keys,
                                   unsigned key) {
  std::vector<DeviceRecord> out;
  for (const DeviceRecord& r : all) {
    const bool key_event = (r.type == KeyPress || r.type == KeyRelease) && r.detail == key;
    const bool button = (r.type == ButtonPress || r.type == ButtonRelease) && r.detail == 1;
    if (keys ? key_event : button) out.push_back(r);
  }
  return out;
}

// Recorded time less server stamp, both read on CLOCK_MONOTONIC (Xvfb stamps with it, in
// whole milliseconds, wrapping at 2^32): how long after the server's stamp the hook ran.
double after_stamp_ms(double rec_start, double t, Time stamp) {
  const double local = std::fmod((rec_start + t) * 1000.0, 4294967296.0);
  double d = local - static_cast<double>(stamp);
  if (d > 2147483648.0) d -= 4294967296.0;
  if (d < -2147483648.0) d += 4294967296.0;
  return d;
}

void run(Varnoll& v, testsupport::ProbeWindow& probe, const Scenario& s, int repeats,
         unsigned key) {
  const POINT at = s.window ? kOnProbe : kBare;
  SetCursorPos(at.x, at.y);
  if (s.window) probe.focus();
  std::this_thread::sleep_for(100ms);

  testsupport::RecordObserver observer;
  v.v_rec_moves.set(false);
  v.start_record();
  const long task = static_cast<long>(v.record_thread_id.load());
  const double cpu0 = bench::thread_cpu_seconds(task);
  const auto t0 = std::chrono::steady_clock::now();
  std::string command = s.keys ? "xdotool key --repeat " : "xdotool click --repeat ";
  command += std::to_string(repeats) + " --delay " + std::to_string(kSpacingMs);
  command += s.keys ? " a" : " 1";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
  const std::size_t want = 2 * static_cast<std::size_t>(repeats);
  observer.wait_until([&](const auto& e) { return expected(e, s.keys, key).size() >= want; },
                      30s);
  // Today's layer hands records on with the next output of the server to anyone: the hotkey
  // poll comes every 30 ms.
  std::this_thread::sleep_for(200ms);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = bench::thread_cpu_seconds(task) - cpu0;
  v.stop_record();
  std::vector<MacroEvent> got;
  {
    std::lock_guard hold(v.macro_events_lock);
    got = v.macro_events;
  }
  const std::vector<DeviceRecord> seen = expected(observer.events(), s.keys, key);

  bool in_order = got.size() == seen.size();
  for (std::size_t i = 0; in_order && i < got.size(); ++i)
    in_order = is_press(got[i]) == (seen[i].type == KeyPress || seen[i].type == ButtonPress);
  std::vector<double> gap_error, server_gaps, after_stamp;
  const double rec_start = v.rec_start;
  for (std::size_t i = 0; in_order && i < got.size(); ++i) {
    after_stamp.push_back(after_stamp_ms(rec_start, got[i].t, seen[i].server_time));
    if (i == 0) continue;
    const double recorded = (got[i].t - got[i - 1].t) * 1000.0;
    const double server = static_cast<double>(seen[i].server_time - seen[i - 1].server_time);
    gap_error.push_back(std::fabs(recorded - server));
    server_gaps.push_back(server);
  }
  std::size_t within = 0;
  for (double e : gap_error) within += e <= 1.0;

  std::printf("%s: %zu events at the server, %zu recorded, in order and none lost: %s\n",
              s.name, seen.size(), got.size(), in_order ? "yes" : "NO");
  if (!in_order) return;
  const bench::Spread g = bench::spread(gap_error), sg = bench::spread(server_gaps),
                      a = bench::spread(after_stamp);
  std::printf("  |recorded gap - server gap|  median %.3f  p99 %.3f  max %.3f ms;"
              "  within 1 ms: %.1f%%  (target: every gap within 1 ms: %s)\n",
              g.median, g.p99, g.max, 100.0 * within / gap_error.size(),
              within == gap_error.size() ? "met" : "NOT met");
  std::printf("  server gaps  median %.0f  p99 %.0f  max %.0f ms\n", sg.median, sg.p99, sg.max);
  std::printf("  hook run after the server's stamp  min %.3f  median %.3f  p99 %.3f  max %.3f ms"
              "  (stamps are whole ms, so 0 to 1 is exact)\n",
              bench::quantile(after_stamp, 0), a.median, a.p99, a.max);
  std::printf("  recording thread CPU %.1f ms over %.2f s\n", cpu * 1000.0, wall);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(2, std::atoi(argv[1])) : 2000;
  if (argc > 2) kSpacingMs = std::max(0, std::atoi(argv[2]));
  const std::string display = testsupport::ensure_display();
  std::printf("private X server %s; %d presses and releases each, %d ms apart; load %s\n",
              display.c_str(), repeats, kSpacingMs, bench::loadavg().c_str());
  std::printf("today's layer (from the issue): 90%% of gaps under 0.5 ms, the rest about 30 ms;"
              " off by -30 to +26 ms\n");

  std::unique_ptr<tk::Root> root = tk::Root::create();
  if (!root) {
    std::fprintf(stderr, "Tk did not start\n");
    return 1;
  }
  auto* v = new Varnoll(*root);  // never destroyed: its workers may outlive main
  auto* probe = new testsupport::ProbeWindow(kProbeX, kProbeY, kProbeSize, kProbeSize);
  const unsigned key = keycode_of_a();

  // The bare desktop first: the probe's focus would take the keys from then on.
  const Scenario scenarios[] = {
      {"clicks, bare desktop", false, false},
      {"keys, bare desktop", true, false},
      {"clicks, window under the pointer", false, true},
      {"keys, window under the pointer", true, true},
  };
  for (const Scenario& s : scenarios) run(*v, *probe, s, repeats, key);
  std::printf("load %s\n", bench::loadavg().c_str());

  v->hotkey_running = false;
  std::fflush(nullptr);
  std::exit(0);  // runs the handler that stops the private X server
}
