// The server's keyboard as any client sees it: each query on a connection of its own, which
// has no mapping cached from before.
#pragma once

#include <vector>

#include <X11/Xlib.h>

namespace testsupport {

// The whole key map of $DISPLAY, with the number of keysyms per keycode last.
std::vector<KeySym> key_map();
// The keycode a client presses for the keysym; 0 when the map has none.
KeyCode keycode_of(KeySym keysym);
// The keycodes down on the server, in order.
std::vector<int> keys_down();
bool is_down(KeyCode code);

}  // namespace testsupport
