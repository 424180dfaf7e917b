// The built program under rapid use of its three hotkeys while it clicks every millisecond:
// afterwards nothing keeps running, nothing is left behind, and it still closes cleanly.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "core/settings.h"
#include "support/probe_window.h"
#include "support/program.h"
#include "support/program_tk.h"
#include "support/record_observer.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::DeviceRecord;

namespace {

// The probe lies clear of the program's window (600 x 820 at the top left).
constexpr int PROBE_X = 900, PROBE_Y = 300, PROBE_SIZE = 200;
constexpr int TARGET_X = PROBE_X + PROBE_SIZE / 2, TARGET_Y = PROBE_Y + PROBE_SIZE / 2;

void write_settings(const fs::path& folder) {
  SettingsRecord record;
  for (const SettingKey& key : SETTINGS_KEYS) record.emplace_back(key.key, key.fallback);
  const SettingsRecord changes = {{"lang", "en"},   {"ms", "1"},           {"pos", "fix"},
                                  {"x", std::to_string(TARGET_X)},
                                  {"y", std::to_string(TARGET_Y)},
                                  {"rec_moves", "false"}, {"topmost", "false"}};
  for (const auto& [key, value] : changes)
    for (auto& entry : record)
      if (entry.first == key) entry.second = value;
  std::ofstream(folder / "einstellungen.json", std::ios::binary) << format_settings(record);
}

std::size_t entries(const fs::path& folder, bool sockets_only) {
  std::size_t n = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (!sockets_only) {
      ++n;
      continue;
    }
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target.string().rfind("socket:", 0) == 0) ++n;
  }
  return n;
}

// What the program's own process holds: threads, and X connections (its only sockets: Tk's,
// the hotkey poller's, one per worker that sends input, two per recording for its hooks).
struct Holdings {
  std::size_t threads, sockets;
  bool operator==(const Holdings&) const = default;
};

Holdings holdings(pid_t pid) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  return {entries(proc / "task", false), entries(proc / "fd", true)};
}

// The program's window as its user sees it, read through Tk's send from a Tk of our own.
class WindowState {
 public:
  // Finds the program among the display's Tk applications and its start, record and play
  // buttons (in window order: the clicker's "Start", "Record", the macro's "Start").
  bool attach() {
    return tk_.attach([this] {
      const std::string buttons = tk_.send(BUTTONS);
      std::vector<std::string> starts;
      rec_.clear();
      for (int j = 0, m = tk_.length(buttons); j + 1 < m; j += 2) {
        const std::string path = tk_.item(buttons, j);
        const std::string text = tk_.item(buttons, j + 1);
        if (text == "Start") starts.push_back(path);
        if (text == "Record") rec_ = path;
      }
      if (starts.size() != 2 || rec_.empty()) return false;
      start_ = starts[0];
      play_ = starts[1];
      return true;
    });
  }

  // Which of clicking, recording and playing the glow ring shows as running.
  struct Lit {
    bool clicking, recording, playing;
    bool any() const { return clicking || recording || playing; }
  };
  Lit lit() {
    const std::string rings = tk_.send(tk::list(
        {"lmap", "w", tk::list({start_, rec_, play_}), "$w cget -highlightthickness"}));
    auto ringed = [&](int i) { return tk_.item(rings, i) != "0"; };
    return {ringed(0), ringed(1), ringed(2)};
  }

  std::string record_button_text() { return tk_.send(tk::list({rec_, "cget", "-text"})); }

 private:
  // Every button's path and text, depth first in window order.
  static constexpr const char* BUTTONS = R"(apply {{} {
    set out {}
    set todo [winfo children .]
    while {[llength $todo]} {
      set w [lindex $todo 0]
      set todo [concat [winfo children $w] [lrange $todo 1 end]]
      if {[winfo class $w] eq "Button"} { lappend out $w [$w cget -text] }
    }
    return $out
  }})";

  testsupport::ProgramTk tk_;
  std::string start_, rec_, play_;
};

// Presses and releases of the hotkeys on a connection of our own.
class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("XOpenDisplay");
  }
  ~Keyboard() { XCloseDisplay(display_); }
  unsigned keycode(KeySym key) { return XKeysymToKeycode(display_, key); }
  void set(KeySym key, bool down) {
    XTestFakeKeyEvent(display_, keycode(key), down ? True : False, 0);
    XSync(display_, False);
  }
  // Held and then left up for several polls of the hotkey poller (30 ms): a press that must
  // not be missed, even on a loaded machine.
  void tap(KeySym key) {
    set(key, true);
    std::this_thread::sleep_for(100ms);
    set(key, false);
    std::this_thread::sleep_for(100ms);
  }

 private:
  Display* display_;
};

struct Step {
  Clock::duration at;
  KeySym key;
  bool down;
};

// Presses of F6, F7 and F8, each key on its own: up and down in turns of 40 to 80 ms, so
// the keys overlap in every way while each press and release spans more than one poll.
// An odd number of presses a key tends to leave something running for the stop to find.
std::vector<Step> hotkey_storm(int presses_per_key) {
  std::mt19937 gen(12);
  std::uniform_int_distribution<int> turn_ms(40, 80);
  std::vector<Step> steps;
  const KeySym keys[] = {XK_F6, XK_F7, XK_F8};
  for (KeySym key : keys) {
    auto t = std::chrono::milliseconds(turn_ms(gen));
    for (int i = 0; i < presses_per_key; ++i) {
      steps.push_back({t, key, true});
      t += std::chrono::milliseconds(turn_ms(gen));
      steps.push_back({t, key, false});
      t += std::chrono::milliseconds(turn_ms(gen));
    }
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const Step& a, const Step& b) { return a.at < b.at; });
  return steps;
}

bool is_click(const DeviceRecord& e) { return e.type == ButtonPress || e.type == ButtonRelease; }

// Server times of the presses of one key, in order.
std::vector<Time> key_presses(const std::vector<DeviceRecord>& events, unsigned keycode) {
  std::vector<Time> times;
  for (const DeviceRecord& e : events)
    if (e.type == KeyPress && e.detail == keycode) times.push_back(e.server_time);
  return times;
}

}  // namespace

TEST(Stress, HotkeyStormDuringAMillisecondClickRunLeavesNothingRunning) {
  const std::string display = testsupport::ensure_display();
  testsupport::TempDir tmp;
  const fs::path exe = testsupport::install_program(tmp.path());
  write_settings(tmp.path());
  testsupport::ProbeWindow probe(PROBE_X, PROBE_Y, PROBE_SIZE, PROBE_SIZE);
  probe.focus();  // the hotkeys' own key events land here, not in the program's window

  testsupport::Program program(exe, tmp.path(), display);
  const unsigned long window = testsupport::find_window(20);
  ASSERT_NE(window, 0u) << "the window did not appear";
  WindowState state;
  ASSERT_TRUE(state.attach()) << "the program's buttons were not found";
  std::this_thread::sleep_for(1s);  // the poller's first polls open its connection
  const Holdings idle = holdings(program.pid());

  testsupport::RecordObserver observer;
  Keyboard keyboard;
  const Clock::time_point begin = Clock::now();
  for (const Step& step : hotkey_storm(101)) {
    std::this_thread::sleep_until(begin + step.at);
    keyboard.set(step.key, step.down);
    probe.clear();  // keeps the flood of clicks from piling up on our connection
  }

  // Stop whatever the storm left running, as its user would: by its hotkey, going by what
  // the window shows (the glow ring follows the flags within 120 ms). A replay may end by
  // itself just before its stop and so start again: go round until nothing is lit.
  int rounds = 0;
  for (;; ++rounds) {
    std::this_thread::sleep_for(400ms);
    const WindowState::Lit lit = state.lit();
    if (!lit.any()) break;
    ASSERT_LT(rounds, 20) << "the program does not settle";
    if (lit.clicking) keyboard.tap(XK_F6);
    if (lit.recording) keyboard.tap(XK_F7);
    if (lit.playing) keyboard.tap(XK_F8);
    probe.clear();
  }

  // The last stop: a click run started and stopped by its hotkey.
  keyboard.tap(XK_F6);
  std::this_thread::sleep_for(250ms);
  keyboard.tap(XK_F6);
  std::this_thread::sleep_for(500ms);
  const std::vector<DeviceRecord> events = observer.events();

  const std::size_t presses = static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [](auto& e) { return e.type == KeyPress; }));
  EXPECT_GE(presses, 303u);
  // The poller sees the stop press at its next poll, at most 30 ms later, and the worker
  // then ends within one slice of 30 ms. 40 ms more cover the poll itself and the UI
  // thread's turn, also in a sanitizer build.
  const std::vector<Time> f6_presses = key_presses(events, keyboard.keycode(XK_F6));
  ASSERT_GE(f6_presses.size(), 2u);
  const Time start = f6_presses[f6_presses.size() - 2], stop = f6_presses.back();
  constexpr Time REACTION_MS = 30 + 30 + 40;
  std::size_t last_run = 0;
  Time last_click = 0;
  for (const DeviceRecord& e : events) {
    if (!is_click(e)) continue;
    last_click = std::max(last_click, e.server_time);
    if (e.server_time > start) ++last_run;
  }
  EXPECT_GT(last_run, 20u) << "the last click run did not click";
  EXPECT_LE(last_click, stop + REACTION_MS)
      << "a click arrived " << (last_click - stop) << " ms after the last stop";

  const WindowState::Lit lit = state.lit();
  EXPECT_FALSE(lit.clicking);
  EXPECT_FALSE(lit.recording);
  EXPECT_FALSE(lit.playing);
  EXPECT_EQ(state.record_button_text(), "Record");
  // Workers end by themselves: their threads go, and with them their connections, the
  // recordings' hooks among them.
  Holdings now = holdings(program.pid());
  for (int i = 0; i < 30 && !(now == idle); ++i) {
    std::this_thread::sleep_for(100ms);
    now = holdings(program.pid());
  }
  EXPECT_EQ(now.threads, idle.threads) << "threads left running";
  EXPECT_EQ(now.sockets, idle.sockets) << "X connections left open (hooks not removed?)";

  testsupport::request_close(window);
  const std::optional<int> status = program.wait_exit(20);
  ASSERT_TRUE(status.has_value()) << "the close request did not end the program";
  EXPECT_EQ(*status, 0);
}
