// The pointer and key state, as the server sees it at the moment of the call.
#include <algorithm>
#include <chrono>
#include <memory>

#include <X11/Xlib.h>

#include "win32/win32.h"
#include "win32/x11/display.h"
#include "win32/x11/key_watch.h"
#include "win32/x11/keymap.h"

namespace win32::x11 {
namespace {

constexpr SHORT KEY_DOWN = static_cast<SHORT>(0x8000);

struct Pointer {
  int x = 0;
  int y = 0;
  unsigned mask = 0;
};

Pointer query_pointer(Display* display) {
  Window root, child;
  int window_x, window_y;
  Pointer p;
  // The position is relative to the root window the pointer is on, whether or not that is
  // the default screen's.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &p.x, &p.y, &window_x,
                &window_y, &p.mask);
  return p;
}

// The mouse buttons have virtual keys of their own: VK_LBUTTON, VK_RBUTTON, VK_MBUTTON.
unsigned button_mask(int vk) {
  switch (vk) {
    case 0x01: return Button1Mask;
    case 0x02: return Button3Mask;
    case 0x04: return Button2Mask;
    default: return 0;
  }
}

// GetAsyncKeyState's view of the keys, one per thread. With a key watch, a poll of several
// keys makes no round trip to the server at all; a keymap reply is asked for only at the
// start and after this process has sent input on any thread since the last one: the reply
// comes on the thread's own connection, after what the thread itself sent, so its own key
// presses and releases are never missed, and the watch then carries it on. Input of other
// clients shows once the server has sent its events, as on Windows once the system has
// taken it from its input queue. The watch's events pile up while its thread makes no calls;
// the callers here (the hotkey poller) ask every 30 ms.
struct KeyState {
  std::unique_ptr<KeyWatch> watch;
  bool watch_tried = false;
  bool answered = false;
  unsigned long input_sent = 0;  // by the process, when the last keymap reply came
  std::chrono::steady_clock::time_point looked;  // at the server's news, the last time
  KeyBits keys{};
};
thread_local KeyState this_thread_keys;

// Calls of one thread less than this apart, with no input of the process between them, are
// answered from one look at the server's news: a poller asks for several keys at one
// moment, and Windows too answers from a key state table that is only as new as the input
// the system has taken in so far.
constexpr auto KEY_STATE_REUSE = std::chrono::milliseconds(1);

const KeyBits& key_state(Connection& connection) {
  KeyState& state = this_thread_keys;
  if (!state.watch_tried) {
    state.watch = KeyWatch::open();
    state.watch_tried = true;
  }
  const auto now = std::chrono::steady_clock::now();
  const unsigned long sent = input_sent();
  const bool own_input = !state.answered || state.input_sent != sent;
  if (!own_input && now - state.looked < KEY_STATE_REUSE) return state.keys;
  Display* display = connection.display.get();
  if (!state.watch || own_input) {
    XQueryKeymap(display, state.keys.data());
    state.input_sent = sent;
    state.answered = true;
    if (state.watch) state.watch->reset(state.keys);
  }
  if (state.watch) state.keys = state.watch->keys();
  state.looked = now;
  return state.keys;
}

bool any_held(const KeyBits& keys, KeycodeMap& map, Display* display, int vk) {
  // Most polls find no key down at all: then there is nothing to look up in the mapping, and
  // its news can wait in the queue until there is.
  if (std::all_of(keys.begin(), keys.end(), [](char bits) { return bits == 0; })) return false;
  map.refresh(display);
  for (const KeyPair& row : key_table()) {
    if (static_cast<int>(row.vk) != vk) continue;
    for (KeyCode code : map.keycodes_of(row.keysym))
      if (keys[code / 8] & (1 << (code % 8))) return true;
  }
  return false;
}

}  // namespace
}  // namespace win32::x11

using namespace win32::x11;

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  Connection* connection = thread_connection();
  if (!connection) return FALSE;
  // This thread's own moves are ahead of the query on its connection.
  after_moves_of_other_threads(*connection);
  Pointer p = query_pointer(connection->display.get());
  // Root coordinates start at the screen's top-left corner: unlike on Windows, with monitors
  // left of or above the primary one, they are never negative.
  point->x = p.x;
  point->y = p.y;
  return TRUE;
}

// Only bit 15 (the key is down) is ever set; the bit for "pressed since the last call" is not
// kept.
SHORT GetAsyncKeyState(int vk) {
  Connection* connection = thread_connection();
  if (!connection) return 0;
  if (unsigned mask = button_mask(vk))
    return (query_pointer(connection->display.get()).mask & mask) ? KEY_DOWN : 0;
  return any_held(key_state(*connection), connection->keys, connection->display.get(), vk)
             ? KEY_DOWN
             : 0;
}

// The recording reports the buttons as the devices send them, before the map, and the
// windows after it; both have the server's root coordinates and time stamps.
win32::HookView win32::hook_view(HWND, POINT p) {
  HookView view{1u << 1, p, 0, 0};
  Connection* connection = thread_connection();
  if (!connection) return view;
  unsigned char map[256];
  const int n = XGetPointerMapping(connection->display.get(), map, sizeof map);
  view.buttons = 0;
  for (int button = 1; button <= 3 && button <= n; ++button)
    if (map[button - 1] == 1) view.buttons |= 1u << button;
  return view;
}
