// The built program asked to end from outside, or losing its display: it ends once, by
// itself, and leaves no key bound or held on the desktop.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "core/settings.h"
#include "support/key_state.h"
#include "support/program.h"
#include "support/program_tk.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using testsupport::is_down;
using testsupport::key_map;
using testsupport::keycode_of;
using testsupport::keys_down;

// Waits until F13, which the test server's layout lacks, is bound to a keycode and held.
bool f13_held(Clock::duration limit) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(20ms))
    if (const KeyCode code = keycode_of(XK_F13); code && is_down(code)) return true;
  return false;
}

void write_settings(const fs::path& folder, const SettingsRecord& changes) {
  SettingsRecord record;
  for (const SettingKey& key : SETTINGS_KEYS) record.emplace_back(key.key, key.fallback);
  for (const auto& [key, value] : changes)
    for (auto& entry : record)
      if (entry.first == key) entry.second = value;
  std::ofstream(folder / "einstellungen.json", std::ios::binary) << format_settings(record);
}

// The program in a fresh folder with the macro "held": F13 pressed at once, and then nothing
// for a minute.
struct HeldKeyProgram {
  HeldKeyProgram() {
    fs::create_directories(tmp.path() / "makros");
    std::ofstream(tmp.path() / "makros" / "held.json", std::ios::binary)
        << R"({"events": [{"t": 0.0, "k": "k", "vk": 124, "down": true}, )"
           R"({"t": 60.0, "k": "m", "a": "move", "b": "", "x": 5, "y": 5}]})";
  }

  // Starts the program and its replay of "held", through Tk's send from a Tk of our own.
  void start_replay() {
    program.emplace(exe, tmp.path(), display);
    ASSERT_NE(testsupport::find_window(20), 0u) << "the window did not appear";
    ASSERT_TRUE(tk.attach([&] {
      tk.send("set v_macro_sel held; varnoll_load_macro; varnoll_start_play");
      return true;
    })) << "the program was not found";
    ASSERT_TRUE(f13_held(10s)) << "the replay did not press F13";
  }

  const std::string display = testsupport::ensure_display();
  testsupport::TempDir tmp;
  const fs::path exe = testsupport::install_program(tmp.path());
  const std::vector<KeySym> map_before = key_map();
  std::optional<testsupport::Program> program;
  testsupport::ProgramTk tk;
};

class EndSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndSignal, EndsAsTheWindowsCloseDoesAndLeavesNoKeyBoundOrHeld) {
  HeldKeyProgram app;
  ASSERT_FALSE(fs::exists(app.tmp.path() / "einstellungen.json"));
  ASSERT_NO_FATAL_FAILURE(app.start_replay());
  kill(app.program->pid(), GetParam());
  const std::optional<int> status = app.program->wait_exit(20);
  ASSERT_TRUE(status.has_value()) << "the signal did not end the program";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(fs::exists(app.tmp.path() / "einstellungen.json")) << "the settings were not saved";
  EXPECT_EQ(key_map(), app.map_before) << "a lent keycode is still bound";
  EXPECT_EQ(keys_down(), std::vector<int>{}) << "a key is still held";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Only Tk's connection is lost (its client killed, as xkill does): the program's other
// connections still work, and what it lent goes back before it ends.
TEST(LostDisplay, TkConnectionKilledGivesBackTheLentKeyAndEndsWithStatusOne) {
  HeldKeyProgram app;
  ASSERT_NO_FATAL_FAILURE(app.start_replay());
  const unsigned long window = testsupport::find_window(1);
  Display* killer = XOpenDisplay(nullptr);
  ASSERT_NE(killer, nullptr);
  XKillClient(killer, window);
  XSync(killer, False);
  XCloseDisplay(killer);
  const std::optional<int> status = app.program->wait_exit(20);
  ASSERT_TRUE(status.has_value()) << "the program outlived its display connection";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(key_map(), app.map_before) << "a lent keycode is still bound";
  EXPECT_EQ(keys_down(), std::vector<int>{}) << "a key is still held";
}

// Raw XInput 2 events of one kind on a connection of the test's own, to see the program act.
class RawWatch {
 public:
  RawWatch(const std::string& display, int type) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) throw std::runtime_error("XOpenDisplay");
    int event, error, major = 2, minor = 2;
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success)
      throw std::runtime_error("no XInput 2");
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, type);
    XIEventMask events{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
    XISelectEvents(display_, DefaultRootWindow(display_), &events, 1);
    XSync(display_, False);
  }
  ~RawWatch() { XCloseDisplay(display_); }

  void drain() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  // Whether an event comes within `limit`; the ones before are dropped.
  bool arrives(Clock::duration limit) {
    for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(5ms))
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.xcookie.type == GenericEvent && event.xcookie.extension == opcode_) return true;
      }
    return false;
  }

 private:
  Display* display_;
  int opcode_ = 0;
};

// Input of the test's own on the program's server.
class Keys {
 public:
  explicit Keys(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) throw std::runtime_error("XOpenDisplay");
  }
  ~Keys() { XCloseDisplay(display_); }
  // Long enough for the hotkey poller (every 30 ms) to see the press.
  void tap(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(100ms);
    XTestFakeKeyEvent(display_, code, False, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(100ms);
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

bool window_shows(const std::string& display, Clock::duration limit) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(50ms))
    if (!testsupport::run("DISPLAY=" + display +
                          " xdotool search --onlyvisible --name '^Varnoll' 2>/dev/null")
             .empty())
      return true;
  return false;
}

enum class Busy { click_run, looped_replay };

// Starts the work by its hotkeys, as a user does, and waits until it shows. The test's own
// connections are closed again, before the server goes.
void start_busy(const std::string& display, Busy busy) {
  Keys keys(display);
  if (busy == Busy::click_run) {
    RawWatch clicks(display, XI_RawButtonPress);
    keys.tap(XK_F6);
    ASSERT_TRUE(clicks.arrives(5s)) << "the click run did not start";
    return;
  }
  RawWatch moves(display, XI_RawMotion);
  keys.tap(XK_F7);
  for (int i = 0; i < 20; ++i) {
    keys.move(700 + 10 * i, 500);
    std::this_thread::sleep_for(5ms);
  }
  keys.tap(XK_F7);
  std::this_thread::sleep_for(200ms);
  moves.drain();
  keys.tap(XK_F8);
  ASSERT_TRUE(moves.arrives(5s)) << "the replay did not start";
}

struct ServerGone {
  Busy busy;
  int round;
};

class ServerKilled : public ::testing::TestWithParam<ServerGone> {};

// Every thread with a connection notices the loss at once, the UI thread, the hotkey poller
// and the worker among them: one of them ends the process, with no crash and no signal.
TEST_P(ServerKilled, ProgramEndsByItselfWithStatusOne) {
  testsupport::XServer server;
  testsupport::TempDir tmp;
  const fs::path exe = testsupport::install_program(tmp.path());
  write_settings(tmp.path(), {{"ms", "1"}, {"loop", "true"}});
  testsupport::Program program(exe, tmp.path(), server.name());
  ASSERT_TRUE(window_shows(server.name(), 20s)) << "the window did not appear";
  std::this_thread::sleep_for(500ms);  // the hotkey poller's first polls open its connection
  ASSERT_NO_FATAL_FAILURE(start_busy(server.name(), GetParam().busy));
  std::this_thread::sleep_for(std::chrono::milliseconds(50 * GetParam().round));
  server.kill(GetParam().round % 2 ? SIGKILL : SIGTERM);
  const std::optional<int> status = program.wait_exit(30);
  ASSERT_TRUE(status.has_value()) << "the program outlived its server";
  EXPECT_EQ(*status, 1) << "exit status " << *status << " (above 128: ended by a signal)";
}

std::vector<ServerGone> rounds() {
  std::vector<ServerGone> all;
  for (Busy busy : {Busy::click_run, Busy::looped_replay})
    for (int round = 0; round < 10; ++round) all.push_back({busy, round});
  return all;
}

INSTANTIATE_TEST_SUITE_P(TenTimes, ServerKilled, ::testing::ValuesIn(rounds()),
                         [](const auto& info) {
                           return std::string(info.param.busy == Busy::click_run
                                                  ? "ClickRun"
                                                  : "LoopedReplay") +
                                  std::to_string(info.param.round);
                         });

}  // namespace
