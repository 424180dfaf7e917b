// One recorded input event of a macro.
#pragma once

#include <string>

struct MacroEvent {
  char kind = 'm';   // 'm' mouse, 'k' key
  double t = 0.0;    // seconds since the recording started
  std::string a;     // mouse: "move", "down" or "up"
  std::string b;     // mouse: "L", "R", "M", or "" for a move
  long long x = 0;
  long long y = 0;
  int vk = 0;        // key: virtual-key code
  bool down = false; // key: press (true) or release
};
