// A plain X window of the test's own that logs the buttons and keys it receives.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include <X11/Xlib.h>

namespace testsupport {

struct ProbeEvent {
  int type;              // ButtonPress, ButtonRelease, KeyPress or KeyRelease
  unsigned detail;       // button or keycode
  KeySym keysym;         // of a key event, unshifted; NoSymbol for buttons
  KeySym shifted;        // of a key event with Shift (KP_1 on the keypad's End key)
  int x_root;
  int y_root;
  Time time;
};

class ProbeWindow {
 public:
  // Opens a connection of its own to $DISPLAY and maps the window at (x, y) on the root
  // window, above everything else; returns once it is viewable. Aborts when it cannot.
  ProbeWindow(int x, int y, int width, int height);
  ~ProbeWindow();
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;

  Window id() const { return window_; }

  // Gives the window the keyboard focus.
  void focus();

  // Everything logged so far, after waiting up to `timeout` for at least `count` entries.
  std::vector<ProbeEvent> wait_for(std::size_t count,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(3));

  // Everything logged so far, including what the server had sent by now.
  std::vector<ProbeEvent> events() { return wait_for(0, std::chrono::milliseconds(0)); }

  // Forgets what was logged, including what the server had sent by now.
  void clear();

 private:
  void read_pending();

  Display* display_;
  Window window_;
  std::vector<ProbeEvent> log_;
};

}  // namespace testsupport
