// Closing the program's window while a replay holds a key and a button: the process ends
// right after the window, and nothing it pressed may stay held at the server.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "recorder/macro_file.h"
#include "support/key_state.h"
#include "support/probe_window.h"
#include "support/program.h"
#include "support/program_tk.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The probe covers x 900 to 1099 and y 300 to 499, so the macro's click at its centre lands on
// (1000, 400).
constexpr int PROBE_X = 900, PROBE_Y = 300, PROBE_SIZE = 200;
constexpr int VK_LCONTROL = 162;

struct Held {
  bool button1, ctrl;
};

// Takes the button from the pointer's modifier mask and Ctrl from the key state, so the two are
// read one after the other, not in one snapshot.
Held held(Display* display) {
  Window root, child;
  int x, y, wx, wy;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return {(mask & Button1Mask) != 0, testsupport::is_down(testsupport::keycode_of(XK_Control_L))};
}

}  // namespace

TEST(Close, DuringAReplayBetweenPressAndReleaseLeavesNothingHeld) {
  const std::string display_name = testsupport::ensure_display();
  testsupport::TempDir tmp;
  const fs::path exe = testsupport::install_program(tmp.path());
  fs::create_directories(tmp.path() / "makros");
  const int x = PROBE_X + PROBE_SIZE / 2, y = PROBE_Y + PROBE_SIZE / 2;
  // Both presses come at 0.05 and both releases at 30.0. The wait for the presses (about 5 s) and
  // for the exit (20 s) end before that, so the replay's own releases cannot be what clears the
  // button and the key.
  std::ofstream(tmp.path() / "makros" / "held.json", std::ios::binary)
      << format_macro_file({MacroEvent::key(0.05, VK_LCONTROL, true),
                            MacroEvent::mouse(0.05, "down", "L", x, y),
                            MacroEvent::mouse(30.0, "up", "L", x, y),
                            MacroEvent::key(30.0, VK_LCONTROL, false)});
  testsupport::ProbeWindow probe(PROBE_X, PROBE_Y, PROBE_SIZE, PROBE_SIZE);
  probe.focus();

  testsupport::Program program(exe, tmp.path(), display_name);
  const unsigned long window = testsupport::find_window(20);
  ASSERT_NE(window, 0u) << "the window did not appear";
  testsupport::ProgramTk program_tk;
  // The attach condition holds only once varnoll_start_play exists, because the script sent next
  // calls it.
  ASSERT_TRUE(program_tk.attach([&] {
    return !program_tk.send("info commands varnoll_start_play").empty();
  })) << "the program was not found";
  program_tk.send("set v_macro_sel held; varnoll_load_macro; varnoll_start_play");

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Polls up to 100 times, 50 ms apart, until one reading shows both held. Without this check the
  // final expectations would also pass if the replay had never pressed anything.
  bool pressed = false;
  for (int i = 0; i < 100 && !pressed; ++i) {
    const Held now = held(display);
    pressed = now.button1 && now.ctrl;
    if (!pressed) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(pressed) << "the replay did not press";

  testsupport::request_close(window);
  const std::optional<int> status = program.wait_exit(20);
  ASSERT_TRUE(status.has_value()) << "the close request did not end the program";
  EXPECT_EQ(*status, 0);
  // Read only after the process has ended, over the test's own connection, so it shows what the
  // server still holds.
  const Held after = held(display);
  EXPECT_FALSE(after.button1) << "the left button stayed down";
  EXPECT_FALSE(after.ctrl) << "Ctrl stayed down";
  XCloseDisplay(display);
}
