// One recorded input event of a macro, the one form shared by the recorder, the replay and
// the macro files.
#pragma once

#include <string>
#include <utility>

// A mouse event (kind 'm') uses t, a, b, x, y; a key event (kind 'k') uses t, vk, down.
// The members stand in the order in which a macro file writes the keys of each kind.
// Positions are whole screen pixels: the recorder takes them from the hook, and the file
// reader turns what a file holds into whole numbers with the rule that the replay would
// apply (and drops what it could not replay), so the replay never meets an unreadable one.
struct MacroEvent {
  double t = 0.0;     // seconds since the recording started
  char kind = 'm';    // 'm' mouse, 'k' key
  std::string a;      // mouse: "move", "down" or "up"
  std::string b;      // mouse: "L", "R", "M", or "" for a move
  long long x = 0;    // mouse: screen position, signed 32-bit range
  long long y = 0;
  int vk = 0;         // key: virtual-key code
  bool down = false;  // key: press (true) or release

  static MacroEvent mouse(double t, std::string a, std::string b, long long x, long long y) {
    MacroEvent e;
    e.t = t;
    e.kind = 'm';
    e.a = std::move(a);
    e.b = std::move(b);
    e.x = x;
    e.y = y;
    return e;
  }
  static MacroEvent key(double t, int vk, bool down) {
    MacroEvent e;
    e.t = t;
    e.kind = 'k';
    e.vk = vk;
    e.down = down;
    return e;
  }
};
