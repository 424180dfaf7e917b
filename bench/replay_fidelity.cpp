// How exactly a replay keeps its recorded times, as the X server sees them. Two macro files,
// each loaded and played by the built program, driven from outside as a user does (scroll,
// choose the macro, Load, Play): 200 events over about 9.5 s with gaps from 1 ms to 2 s, and
// a dense one as a recording with movements makes it, about 40 s of strokes with a move
// every 15-17 ms, clicks and keys between them and pauses. Each event's lateness is its
// server stamp against its recorded time, both counted from the first event; since nothing
// is made up for, the end's lateness over the number of events is what sending one costs.
// Beside it one chained xdotool process plays the same events with sleeps, and a bare XTest
// loop under the same rule (for the short macro also with a wait at every move): the best
// any replayer can do on this machine.
//
// Run: build/bench/bench_replay_fidelity
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include "automation/precise_sleep.h"
#include "core/varnoll.h"
#include "bench_support.h"
#include "support/probe_window.h"
#include "support/program.h"
#include "support/record_observer.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::DeviceRecord;

// Replayed input lands in the probe, right of the program's window at the top left.
constexpr int kProbeX = 700, kProbeY = 100, kProbeSize = 500;
constexpr int kCycles = 40;  // of five events: move, press, release, key down, key up
constexpr double kFirst = 0.5, kTotal = 9.5;
constexpr double kMinGap = 0.001, kMaxGap = 2.0;
constexpr double kDenseLength = 40.0;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "replay_fidelity: %s\n", what);
  std::exit(1);
}

// Gaps spread evenly on a log scale from 1 ms to 2 s, shuffled, then scaled so the last
// event falls at kTotal; every move goes to a position of its own.
std::vector<MacroEvent> make_macro() {
  const int n = kCycles * 5;
  std::vector<double> gaps;
  for (int i = 0; i < n - 1; ++i)
    gaps.push_back(kMinGap * std::pow(kMaxGap / kMinGap, i / double(n - 2)));
  std::mt19937 random(11);
  std::shuffle(gaps.begin(), gaps.end(), random);
  double sum = 0;
  for (double g : gaps) sum += g;
  for (double& g : gaps) g = std::clamp(g * (kTotal - kFirst) / sum, kMinGap, kMaxGap);
  std::vector<MacroEvent> events;
  double t = kFirst;
  for (int c = 0; c < kCycles; ++c) {
    const long long x = kProbeX + 20 + (c % 10) * 45, y = kProbeY + 20 + (c / 10) * 110;
    auto next = [&] { return t += gaps[events.size() - 1]; };
    events.push_back(MacroEvent::mouse(c == 0 ? t : next(), "move", "", x, y));
    events.push_back(MacroEvent::mouse(next(), "down", "L", x, y));
    events.push_back(MacroEvent::mouse(next(), "up", "L", x, y));
    events.push_back(MacroEvent::key(next(), 'A', true));
    events.push_back(MacroEvent::key(next(), 'A', false));
  }
  return events;
}

// Strokes of 40 to 120 moves 15 to 17 ms apart, from where the last one ended to a point of
// the probe, each followed by a click, a key stroke or both (about 0.1 s each part), then a
// pause of 0.05 to 0.5 s: the density of a recording with movements.
std::vector<MacroEvent> make_dense_macro() {
  std::mt19937 random(17);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution(lo, hi)(random); };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
  std::vector<MacroEvent> events;
  double t = kFirst;
  long long x = kProbeX + 250, y = kProbeY + 250;
  while (t < kFirst + kDenseLength) {
    const long long to_x = kProbeX + whole(20, kProbeSize - 20),
                    to_y = kProbeY + whole(20, kProbeSize - 20);
    const int moves = whole(40, 120);
    const long long from_x = x, from_y = y;
    for (int i = 1; i <= moves; ++i) {
      const long long nx = from_x + (to_x - from_x) * i / moves, ny = from_y + (to_y - from_y) * i / moves;
      if (nx == x && ny == y) continue;  // a move to where the pointer stands makes no event
      x = nx;
      y = ny;
      events.push_back(MacroEvent::mouse(t += uniform(0.015, 0.017), "move", "", x, y));
    }
    const int what = whole(0, 2);
    if (what != 1) {
      events.push_back(MacroEvent::mouse(t += uniform(0.05, 0.15), "down", "L", x, y));
      events.push_back(MacroEvent::mouse(t += uniform(0.06, 0.12), "up", "L", x, y));
    }
    if (what != 0) {
      events.push_back(MacroEvent::key(t += uniform(0.05, 0.2), 'A', true));
      events.push_back(MacroEvent::key(t += uniform(0.06, 0.12), 'A', false));
    }
    t += uniform(0.05, 0.5);
  }
  return events;
}

void write_macro(const fs::path& file, const std::vector<MacroEvent>& events) {
  std::ofstream out(file, std::ios::binary);
  out << "{\"events\": [";
  char t[32];
  for (std::size_t i = 0; i < events.size(); ++i) {
    const MacroEvent& e = events[i];
    std::snprintf(t, sizeof t, "%.6f", e.t);
    out << (i ? ", " : "") << "{\"t\": " << t;
    if (e.kind == 'm')
      out << ", \"k\": \"m\", \"a\": \"" << e.a << "\", \"b\": \"" << e.b << "\", \"x\": " << e.x
          << ", \"y\": " << e.y << "}";
    else
      out << ", \"k\": \"k\", \"vk\": " << e.vk << ", \"down\": " << (e.down ? "true" : "false")
          << "}";
  }
  out << "]}";
}

// The same events as one xdotool command line: a sleep before each event, as the replay
// waits out each gap.
std::string xdotool_chain(const std::vector<MacroEvent>& events) {
  std::ostringstream cmd;
  cmd << "xdotool";
  double prev = 0;
  for (const MacroEvent& e : events) {
    cmd << " sleep " << std::fixed << (e.t - prev);
    prev = e.t;
    if (e.kind == 'm' && e.a == "move")
      cmd << " mousemove " << e.x << " " << e.y;
    else if (e.kind == 'm')
      cmd << (e.a == "down" ? " mousedown 1" : " mouseup 1");
    else
      cmd << (e.down ? " keydown --delay 0 a" : " keyup --delay 0 a");  // no 12 ms of its own
  }
  return cmd.str();
}

// Each macro event's server event, in order: the first one after the previous match that
// fits (a replayed button change may bring a move to its own spot along).
std::vector<Time> match(const std::vector<MacroEvent>& events,
                        const std::vector<DeviceRecord>& seen, unsigned key) {
  std::vector<Time> stamps;
  std::size_t j = 0;
  for (const MacroEvent& e : events) {
    for (; j < seen.size(); ++j) {
      const DeviceRecord& r = seen[j];
      bool fits;
      if (e.kind == 'k')
        fits = r.type == (e.down ? KeyPress : KeyRelease) && r.detail == key;
      else if (e.a == "move")
        fits = r.type == MotionNotify && r.root_x == e.x && r.root_y == e.y;
      else
        fits = r.type == (e.a == "down" ? ButtonPress : ButtonRelease) && r.detail == 1;
      if (fits) break;
    }
    if (j == seen.size()) break;
    stamps.push_back(seen[j++].server_time);
  }
  return stamps;
}

void report(const char* who, const std::vector<MacroEvent>& events,
            const std::vector<Time>& stamps) {
  if (stamps.size() != events.size()) {
    std::printf("%-16s only %zu of %zu events reached the server\n", who, stamps.size(),
                events.size());
    return;
  }
  std::vector<double> late;
  for (std::size_t i = 0; i < events.size(); ++i)
    late.push_back(static_cast<double>(stamps[i] - stamps[0]) -
                   (events[i].t - events[0].t) * 1000.0);
  const double recorded = (events.back().t - events.front().t) * 1000.0;
  const double played = static_cast<double>(stamps.back() - stamps.front());
  const bench::Spread s = bench::spread(late);
  std::printf("%-16s lateness median %6.1f  p99 %6.1f  max %6.1f ms;  duration %.0f ms for %.0f"
              " (%+.2f%%)\n",
              who, s.median, s.p99, s.max, played, recorded, 100.0 * (played / recorded - 1));
}

unsigned keycode_of_a() {
  Display* d = XOpenDisplay(nullptr);
  const unsigned code = d ? XKeysymToKeycode(d, XK_a) : 0;
  if (d) XCloseDisplay(d);
  return code;
}

struct Spot {
  int x, y;
};

struct Layout {
  Spot combo, first_choice, load, play;
};

// Where the controls sit in a window scrolled to its end, read off a window of the same
// program built in this process (same code, fonts and defaults), which is then hidden.
Layout layout_of_program() {
  static std::unique_ptr<tk::Root> root = tk::Root::create();
  if (!root) fail("Tk did not start");
  auto* v = new Varnoll(*root);  // never destroyed: its workers may outlive it
  v->hotkey_running = false;     // the bench presses keys; this one must not act on them
  root->update();
  v->_wheel(-120 * 200);
  root->update();
  auto at = [&](const std::string& w, const char* what) {
    return std::stoi(root->eval({"winfo", what, w})) - std::stoi(root->eval({"winfo", what, "."}));
  };
  auto centre = [&](const std::string& w) {
    return Spot{at(w, "rootx") + std::stoi(root->eval({"winfo", "width", w})) / 2,
                at(w, "rooty") + std::stoi(root->eval({"winfo", "height", w})) / 2};
  };
  Layout l{centre(v->macro_combo), {}, centre(v->btn_load), centre(v->btn_play)};
  l.first_choice = {at(v->macro_combo, "rootx") + 15,
                    at(v->macro_combo, "rooty") +
                        std::stoi(root->eval({"winfo", "height", v->macro_combo})) + 9};
  root->eval({"wm", "withdraw", "."});
  root->update();
  return l;
}

Spot window_origin(unsigned long window) {
  std::istringstream shell(
      testsupport::run("xdotool getwindowgeometry --shell " + std::to_string(window)));
  Spot o{0, 0};
  std::string line;
  while (std::getline(shell, line)) {
    if (line.rfind("X=", 0) == 0) o.x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) o.y = std::stoi(line.substr(2));
  }
  return o;
}

// The floor on this machine for any replayer under the same rule: the same slices of at most
// 20 ms, then one XTest request per event, flushed, on a bare connection of this process;
// with `wait_moves` every move is waited for, as a SetCursorPos that waits for the server does.
void bare_replay(const std::vector<MacroEvent>& events, unsigned key, bool wait_moves) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) fail("no display for the bare replay");
  std::thread([&] {
    double prev = 0;
    for (const MacroEvent& e : events) {
      double slept = 0;
      for (const double dt = e.t - prev; slept < dt;) {
        const double chunk = std::min(0.02, dt - slept);
        precise_sleep(chunk);
        slept += chunk;
      }
      prev = e.t;
      if (e.kind == 'k') {
        XTestFakeKeyEvent(d, key, e.down, CurrentTime);
      } else {
        XTestFakeMotionEvent(d, -1, static_cast<int>(e.x), static_cast<int>(e.y), CurrentTime);
        if (wait_moves) XSync(d, False);
        if (e.a != "move") XTestFakeButtonEvent(d, 1, e.a == "down", CurrentTime);
      }
      XFlush(d);
    }
  }).join();
  XCloseDisplay(d);
}

void click(Spot origin, Spot s) {
  testsupport::run("xdotool mousemove " + std::to_string(origin.x + s.x) + " " +
                   std::to_string(origin.y + s.y) + " sleep 0.1 click 1 sleep 0.3");
}

// Lateness of the button and key events alone, and of the end: the sum of every event's cost.
void report_dense(const char* who, const std::vector<MacroEvent>& events,
                  const std::vector<Time>& stamps) {
  if (stamps.size() != events.size()) return;  // report() has said so
  std::vector<double> late;
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].kind == 'k' || events[i].a != "move")
      late.push_back(static_cast<double>(stamps[i] - stamps[0]) -
                     (events[i].t - events[0].t) * 1000.0);
  const double recorded = (events.back().t - events.front().t) * 1000.0;
  const double end = static_cast<double>(stamps.back() - stamps.front()) - recorded;
  const bench::Spread s = bench::spread(late);
  std::printf("%-16s buttons and keys late median %6.1f  p99 %6.1f  max %6.1f ms;  end %+.0f ms"
              " (%+.2f%%), %.0f us per event\n",
              who, s.median, s.p99, s.max, end, 100.0 * end / recorded,
              1000.0 * end / static_cast<double>(events.size() - 1));
}

// Plays `events` with the program, then with its peers, and prints what the server saw.
void run_case(const std::vector<MacroEvent>& events, bool dense, const Layout& layout,
              unsigned key) {
  testsupport::TempDir dir("varnoll-bench");
  const fs::path exe = testsupport::install_program(dir.path() / "Varnoll");
  fs::create_directories(exe.parent_path() / "makros");
  write_macro(exe.parent_path() / "makros" / "bench.json", events);
  testsupport::ProbeWindow probe(kProbeX, kProbeY, kProbeSize, kProbeSize);
  testsupport::Program program(exe, dir.path(), testsupport::ensure_display());
  const unsigned long window = testsupport::find_window(20);
  if (!window) fail("the program's window did not appear");
  std::this_thread::sleep_for(1s);
  const Spot origin = window_origin(window);

  // Scroll the body to its end, choose the macro, load it.
  testsupport::run("xdotool mousemove " + std::to_string(origin.x + 300) + " " +
                   std::to_string(origin.y + 400) + " click --repeat 60 --delay 5 5 sleep 0.3");
  click(origin, layout.combo);
  click(origin, layout.first_choice);
  click(origin, layout.load);
  probe.focus();  // the replayed keys go to the probe

  const double cpu_idle0 = bench::cpu_seconds(program.pid());
  std::this_thread::sleep_for(2s);
  const double idle_per_s = (bench::cpu_seconds(program.pid()) - cpu_idle0) / 2.0;

  std::vector<Time> ours;
  double cpu = 0, wall = 1;
  {
    testsupport::RecordObserver observer;
    const double cpu0 = bench::cpu_seconds(program.pid());
    const auto t0 = std::chrono::steady_clock::now();
    click(origin, layout.play);
    std::this_thread::sleep_for(std::chrono::duration<double>(events.back().t + 1.0));
    cpu = bench::cpu_seconds(program.pid()) - cpu0;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ours = match(events, observer.events(), key);
  }
  std::vector<Time> theirs;
  {
    testsupport::RecordObserver observer;
    testsupport::run(xdotool_chain(events));
    std::this_thread::sleep_for(300ms);
    theirs = match(events, observer.events(), key);
  }
  std::vector<Time> bare, bare_waited;
  for (const bool wait_moves : {false, true}) {
    if (wait_moves && dense) break;  // the bare floor is enough beside a long run
    testsupport::RecordObserver observer;
    bare_replay(events, key, wait_moves);
    std::this_thread::sleep_for(300ms);
    (wait_moves ? bare_waited : bare) = match(events, observer.events(), key);
  }
  testsupport::request_close(window);
  program.wait_exit(10);

  report("varnoll replay", events, ours);
  report("xdotool chained", events, theirs);
  report("bare Xlib", events, bare);
  if (dense) {
    report_dense("varnoll replay", events, ours);
    report_dense("xdotool chained", events, theirs);
    report_dense("bare Xlib", events, bare);
  } else {
    report("bare, moves sync", events, bare_waited);
  }
  std::printf("program CPU during the replay: %.0f ms over %.1f s (%.1f ms/s; idle %.1f ms/s, so"
              " the replay costs about %.1f ms/s)\n",
              cpu * 1000.0, wall, cpu * 1000.0 / wall, idle_per_s * 1000.0,
              (cpu / wall - idle_per_s) * 1000.0);
  std::printf("load %s\n", bench::loadavg().c_str());
  std::fflush(nullptr);
}

}  // namespace

int main() {
  const std::string display = testsupport::ensure_display();
  const std::vector<MacroEvent> events = make_macro();
  const std::vector<MacroEvent> dense = make_dense_macro();
  std::printf("private X server %s; load %s\n", display.c_str(), bench::loadavg().c_str());
  const Layout layout = layout_of_program();
  const unsigned key = keycode_of_a();

  std::printf("\n%zu events over %.2f s, gaps 1 ms to 2 s\n", events.size(), events.back().t);
  std::printf("target: max lateness <= 15 ms;  before (from the issue): max 31 ms\n");
  run_case(events, false, layout, key);

  std::printf("\ndense: %zu events over %.2f s, moves 15-17 ms apart in strokes\n", dense.size(),
              dense.back().t);
  std::printf("target: end at most 0.25%% late (about 50 us per event);  before (from the"
              " issue): 1746 events over 38 s ended 600 ms late, +1.56%%, 344 us per event\n");
  run_case(dense, true, layout, key);
  std::exit(0);  // runs the handler that stops the private X server
}
