#include "win32/x11/keycodes.h"

#include <X11/XKBlib.h>

#include "win32/x11/keymap.h"

namespace win32::x11 {

void KeycodeMap::load(Display* display) {
  // A server with XKB tells a client that uses it (as Xlib does by itself) of a new mapping
  // only when asked, and then through XKB; others send the core MappingNotify to everyone.
  int opcode, event_base, error_base, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (xkb_event_ < 0 &&
      XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) {
    constexpr unsigned long changes = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
    if (XkbSelectEvents(display, XkbUseCoreKbd, changes, changes)) xkb_event_ = event_base;
  }
  fetch(display);
}

void KeycodeMap::fetch(Display* display) {
  keysyms_.clear();
  per_keycode_ = 0;
  XDisplayKeycodes(display, &min_, &max_);
  int per = 0;
  KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min_), max_ - min_ + 1, &per);
  if (!syms) return;
  keysyms_.assign(syms, syms + static_cast<std::size_t>(max_ - min_ + 1) * per);
  per_keycode_ = per;
  XFree(syms);
}

void KeycodeMap::refresh(Display* display) {
  bool changed = false;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      changed = changed || event.xmapping.request == MappingKeyboard;
    } else if (event.type == xkb_event_) {
      changed = true;
    }
  }
  if (changed) fetch(display);
}

KeySym KeycodeMap::at(int keycode, int level) const {
  if (keycode < min_ || keycode > max_ || level >= per_keycode_) return NoSymbol;
  return keysyms_[static_cast<std::size_t>(keycode - min_) * per_keycode_ + level];
}

std::vector<KeyCode> KeycodeMap::keycodes_of(KeySym keysym) const {
  std::vector<KeyCode> found;
  if (keysym == NoSymbol) return found;
  for (int code = min_; code <= max_; ++code)
    for (int level = 0; level < per_keycode_; ++level)
      if (at(code, level) == keysym) {
        found.push_back(static_cast<KeyCode>(code));
        break;
      }
  return found;
}

KeyCode KeycodeMap::keycode_for(KeySym keysym) const {
  if (keysym == NoSymbol) return 0;
  for (int level = 0; level < per_keycode_; ++level)
    for (int code = min_; code <= max_; ++code)
      if (at(code, level) == keysym) return static_cast<KeyCode>(code);
  return 0;
}

KeyCode KeycodeMap::bind_spare(Display* display, KeySym keysym) {
  if (keysym == NoSymbol || keysyms_.empty()) return 0;
  // From the top: the low free keycodes are the likelier ones for a real keyboard to send.
  for (int code = max_; code > min_; --code) {
    bool empty = true;
    for (int level = 0; level < per_keycode_ && empty; ++level)
      empty = at(code, level) == NoSymbol;
    if (!empty) continue;
    XChangeKeyboardMapping(display, code, 1, &keysym, 1);
    XSync(display, False);
    fetch(display);
    return at(code, 0) == keysym ? static_cast<KeyCode>(code) : 0;
  }
  return 0;
}

unsigned KeycodeMap::vk_of(KeyCode keycode) const {
  for (int level = 0; level < per_keycode_; ++level)
    if (unsigned vk = vk_for_keysym(at(keycode, level))) return vk;
  return 0;
}

}  // namespace win32::x11
