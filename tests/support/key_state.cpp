#include "support/key_state.h"

#include <algorithm>
#include <cstdlib>

namespace testsupport {
namespace {

template <typename Query>
auto on_new_connection(Query query) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) std::abort();
  auto result = query(display);
  XCloseDisplay(display);
  return result;
}

}  // namespace

std::vector<KeySym> key_map() {
  return on_new_connection([](Display* d) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
    std::vector<KeySym> map(syms, syms + (max - min + 1) * per);
    map.push_back(static_cast<KeySym>(per));
    XFree(syms);
    return map;
  });
}

KeyCode keycode_of(KeySym keysym) {
  return on_new_connection([&](Display* d) { return XKeysymToKeycode(d, keysym); });
}

std::vector<int> keys_down() {
  return on_new_connection([](Display* d) {
    char keys[32];
    XQueryKeymap(d, keys);
    std::vector<int> down;
    for (int code = 0; code < 256; ++code)
      if (keys[code / 8] & (1 << (code % 8))) down.push_back(code);
    return down;
  });
}

bool is_down(KeyCode code) {
  const std::vector<int> down = keys_down();
  return std::find(down.begin(), down.end(), code) != down.end();
}

}  // namespace testsupport
