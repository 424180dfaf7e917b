// From a press of the click hotkey to the first click of the run it starts, both as the X
// server sees them: the built program on a private Xvfb, the key pressed by xdotool, the
// times taken from the server's own event stamps through RECORD.
//
// Run: build/bench/bench_hotkey_latency [presses]   (default 50)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "support/probe_window.h"
#include "support/program.h"
#include "support/record_observer.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::DeviceRecord;
using testsupport::RecordObserver;

// Clicks go into a window of the bench's own, far from the program's window.
constexpr int kProbeX = 800, kProbeY = 200, kProbeSize = 300;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "hotkey_latency: %s\n", what);
  std::exit(1);
}

// A run with one click: a long interval, so the stop press ends it before a second one.
void write_settings(const fs::path& folder) {
  std::ofstream(folder / "einstellungen.json", std::ios::binary)
      << "{\"lang\": \"en\", \"s\": \"30\", \"ms\": \"0\", \"pos\": \"fix\", \"x\": \""
      << kProbeX + kProbeSize / 2 << "\", \"y\": \"" << kProbeY + kProbeSize / 2
      << "\", \"topmost\": false}";
}

unsigned f6_keycode() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) fail("XOpenDisplay");
  const unsigned code = XKeysymToKeycode(d, XK_F6);
  XCloseDisplay(d);
  return code;
}

// A press the way a hand makes it: down for 80 ms.
void press_f6() { testsupport::run("xdotool keydown F6 sleep 0.08 keyup F6"); }

std::optional<Time> first(const std::vector<DeviceRecord>& events, int type, unsigned detail) {
  for (const DeviceRecord& r : events)
    if (r.type == type && (detail == 0 || r.detail == detail)) return r.server_time;
  return std::nullopt;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  // Nearest rank: the smallest value with at least q of the samples at or below it.
  std::size_t rank = static_cast<std::size_t>(q * static_cast<double>(v.size()) + 0.999999);
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const std::string display = testsupport::ensure_display();
  testsupport::TempDir dir("varnoll-bench");
  const fs::path exe = testsupport::install_program(dir.path() / "Varnoll");
  write_settings(exe.parent_path());
  testsupport::ProbeWindow probe(kProbeX, kProbeY, kProbeSize, kProbeSize);
  testsupport::Program program(exe, dir.path(), display);
  const unsigned long window = testsupport::find_window(20);
  if (!window) fail("the program's window did not appear");
  probe.focus();
  std::this_thread::sleep_for(300ms);  // let the start-up settle

  const unsigned key = f6_keycode();
  RecordObserver observer;
  std::vector<double> latencies;
  int missed = 0;
  for (int i = 0; i < presses; ++i) {
    observer.clear();
    press_f6();
    const bool clicked = observer.wait_until(
        [&](const auto& e) { return first(e, ButtonPress, 0).has_value(); }, 2s);
    const std::vector<DeviceRecord> events = observer.events();
    const std::optional<Time> down = first(events, KeyPress, key);
    const std::optional<Time> click = first(events, ButtonPress, 0);
    if (!clicked || !down || !click) {
      ++missed;
      continue;
    }
    latencies.push_back(static_cast<double>(*click - *down));
    // Stop the run, then wait a varying while so the presses fall at every phase of a poll.
    std::this_thread::sleep_for(100ms);
    press_f6();
    std::this_thread::sleep_for(std::chrono::milliseconds(120 + (i * 37) % 90));
  }
  testsupport::request_close(window);
  program.wait_exit(10);

  if (latencies.empty()) fail("no press started a run");
  std::printf("hotkey press to first click, %zu of %d presses (%d not seen):\n",
              latencies.size(), presses, missed);
  std::printf("  median %.0f ms  p99 %.0f ms  min %.0f ms  max %.0f ms  (target p99 <= 35 ms)\n",
              quantile(latencies, 0.5), quantile(latencies, 0.99),
              *std::min_element(latencies.begin(), latencies.end()),
              *std::max_element(latencies.begin(), latencies.end()));
  return 0;
}
