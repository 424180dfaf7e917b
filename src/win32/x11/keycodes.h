// The keyboard mapping of one X connection, and the spare keycodes lent to keys it lacks.
#pragma once

#include <bitset>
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

  // Fetches the server's mapping again, news or not.
  void reload(Display* display) { fetch(display); }

  // Every keycode that carries the keysym at any level.
  std::vector<KeyCode> keycodes_of(KeySym keysym) const;

  // The keycode to press for the keysym: the lowest level wins, then the lowest keycode.
  // 0 when no keycode carries it.
  KeyCode keycode_for(KeySym keysym) const;

  // A keycode that carries nothing and is not `taken`; 0 when none is free.
  KeyCode spare(const std::bitset<256>& taken) const;

  // Binds the keysym to `code` on the server, waits for that and fetches the mapping again;
  // whether the keycode carries the keysym now. Giving it back is the caller's business (see
  // keycode_to_send).
  bool bind(Display* display, KeyCode code, KeySym keysym);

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

// Keys the layout lacks (F13 to F24 on most) are lent a spare keycode of the server's map
// while they are in use: from a press until the keycode is up and was last sent a while ago,
// so that a client still translating the key finds it bound. The desktop's map is then as
// it was. One lender serves the process: a press and its release find the same keycode from
// any thread and connection, and the giving back does not depend on the thread that sent.

// The keycode to send the keysym's press or release on; `map` is the caller's view of the
// server's mapping on `display`. A key of the layout has its own keycode; another one gets
// a lent keycode, bound now for a press. 0 when there is nothing to send: no spare keycode
// is free, the release is of a key not lent (so not down), or the lender has ended.
KeyCode keycode_to_send(Display* display, KeycodeMap& map, KeySym keysym, bool press);

// Releases each lent keycode that is still down, gives every one back once its last event
// had its time to be translated (up to two seconds), and lends none from then on. For the
// end of the process; `xtest` tells whether `display` can send the releases.
void end_lending(Display* display, bool xtest);

}  // namespace win32::x11
