// How fast clicks at a 1 ms interval really reach the X server, beside xdotool doing the
// same on the same server, and what the idle program costs in CPU once its window exists.
//
// Run: build/bench/bench_click_rate [clicks]   (default 2000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "automation/input.h"
#include "core/varnoll.h"
#include "figures.h"
#include "support/program.h"
#include "support/record_observer.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::DeviceRecord;
using testsupport::RecordObserver;

struct Figures {
  std::size_t clicks = 0;
  double seconds = 0;  // first press to last press
  double rate = 0;     // presses per second
  double median_ms = 0, p99_ms = 0, max_ms = 0;
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5));
  return v[i];
}

// Waits until `clicks` presses have arrived and no more come, then measures their gaps.
Figures measure(const RecordObserver& observer, std::size_t clicks) {
  observer.wait_until(
      [&](const std::vector<DeviceRecord>& e) {
        return static_cast<std::size_t>(std::count_if(e.begin(), e.end(), [](auto& r) {
                 return r.type == ButtonPress;
               })) >= clicks;
      },
      std::chrono::seconds(60));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<Clock::time_point> presses;
  for (const DeviceRecord& r : observer.events())
    if (r.type == ButtonPress) presses.push_back(r.received);
  Figures f;
  f.clicks = presses.size();
  if (presses.size() < 2) return f;
  std::vector<double> gaps;
  for (std::size_t i = 1; i < presses.size(); ++i)
    gaps.push_back(std::chrono::duration<double, std::milli>(presses[i] - presses[i - 1]).count());
  f.seconds = std::chrono::duration<double>(presses.back() - presses.front()).count();
  f.rate = (presses.size() - 1) / f.seconds;
  f.median_ms = quantile(gaps, 0.5);
  f.p99_ms = quantile(gaps, 0.99);
  f.max_ms = *std::max_element(gaps.begin(), gaps.end());
  return f;
}

void print(const char* who, const Figures& f) {
  std::printf("%-22s %6zu clicks in %7.3f s  %8.1f clicks/s  gap median %.3f ms  p99 %.3f ms"
              "  max %.3f ms\n",
              who, f.clicks, f.seconds, f.rate, f.median_ms, f.p99_ms, f.max_ms);
}

Figures varnoll_run(Varnoll& v, std::size_t clicks) {
  RecordObserver observer;
  v.v_h.set("0");
  v.v_m.set("0");
  v.v_s.set("0");
  v.v_ms.set("1");
  v.v_pos.set("cur");
  v.v_button.set("left");
  v.v_limit_on.set(true);
  v.v_limit_n.set(std::to_string(clicks));
  v.start_clicking();
  while (v.clicking) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return measure(observer, clicks);
}

Figures xdotool_run(std::size_t clicks) {
  RecordObserver observer;
  std::string command = "xdotool click --repeat ";
  command += std::to_string(clicks);
  command += " --delay 1 1";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
  return measure(observer, clicks);
}

void idle_cpu(const std::string& display) {
  testsupport::TempDir dir("varnoll-bench");
  const auto exe = testsupport::install_program(dir.path() / "Varnoll");
  testsupport::Program program(exe, dir.path(), display);
  const unsigned long window = testsupport::find_window(20);
  if (!window) {
    std::printf("idle CPU: the window did not appear\n");
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // let start-up settle
  constexpr double kSeconds = 10.0;
  const double before = bench::process_cpu(program.pid());
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
  const double used = bench::process_cpu(program.pid()) - before;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("idle CPU of the program: %.1f ms per second (%.3f s CPU over %.1f s, "
              "clock tick %ld/s)\n",
              1000.0 * used / wall, used, wall, sysconf(_SC_CLK_TCK));
  testsupport::request_close(window);
  program.wait_exit(10);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t clicks = argc > 1 ? std::stoul(argv[1]) : 2000;
  const std::string display = testsupport::ensure_display();
  std::printf("private X server %s, %zu clicks each at a 1 ms interval\n", display.c_str(),
              clicks);

  std::unique_ptr<tk::Root> root = tk::Root::create();
  if (!root) {
    std::fprintf(stderr, "Tk did not start\n");
    return 1;
  }
  auto* v = new Varnoll(*root);  // never destroyed: its workers may outlive main
  SetCursorPos(1000, 800);       // away from the Tk window: the clicks land on the root

  // Alternate the two, twice, so neither profits from going first.
  Figures ours, theirs;
  for (int round = 0; round < 2; ++round) {
    Figures a = varnoll_run(*v, clicks);
    Figures b = xdotool_run(clicks);
    print("varnoll click run", a);
    print("xdotool --delay 1", b);
    if (round == 1 || a.rate > ours.rate) ours = a;
    if (round == 1 || b.rate > theirs.rate) theirs = b;
  }
  std::printf("ratio varnoll/xdotool (last round): %.3f\n",
              theirs.rate > 0 ? ours.rate / theirs.rate : 0.0);
  std::printf("target: >= 900 clicks/s and not slower than xdotool: %s\n",
              ours.rate >= 900 && ours.rate >= theirs.rate ? "met" : "NOT met");

  v->hotkey_running = false;
  v->clicking = false;
  idle_cpu(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::fflush(nullptr);
  std::exit(0);  // runs the handler that stops the private X server
}
