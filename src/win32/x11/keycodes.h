// The keyboard mapping of one X connection: which keycodes carry which keysyms.
#pragma once

#include <vector>

#include <X11/Xlib.h>

namespace win32::x11 {

class KeycodeMap {
 public:
  // Fetches the server's mapping (an empty map when that fails) and asks to be told of
  // changes.
  void load(Display* display);

  // Takes the events that reached the connection (only news of mapping changes can) and
  // reloads the mapping when there were any.
  void refresh(Display* display);

  // Every keycode that carries the keysym at any level.
  std::vector<KeyCode> keycodes_of(KeySym keysym) const;

  // The keycode to press for the keysym: the lowest level wins, then the lowest keycode.
  // 0 when no keycode carries it.
  KeyCode keycode_for(KeySym keysym) const;

  // Binds the keysym to a keycode that carries nothing and returns it, 0 when none is free.
  // The binding stays: the press and the release of the key may come from different
  // connections, and recorders must be able to read the key back.
  KeyCode bind_spare(Display* display, KeySym keysym);

  // The virtual key of a keycode: the first of its levels that the table knows; 0 if none.
  unsigned vk_of(KeyCode keycode) const;

 private:
  KeySym at(int keycode, int level) const;
  void fetch(Display* display);

  int min_ = 0;
  int max_ = -1;
  int per_keycode_ = 0;
  std::vector<KeySym> keysyms_;
  int xkb_event_ = -1;  // the XKB event type, once changes are watched through XKB

};

}  // namespace win32::x11
