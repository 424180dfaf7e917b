// The pointer and key state, as the server sees it at the moment of the call (the key state:
// within a millisecond of it, see key_state).
#include <array>
#include <chrono>

#include <X11/Xlib.h>

#include "win32/win32.h"
#include "win32/x11/display.h"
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

// How long one keymap reply serves the calls of its thread. A poller asks for several keys
// at one moment; on Windows each call reads a key state table that the system updates as
// input arrives, so an answer from a reply under a millisecond old tells nothing a call
// there could not see. Input that this process sent since the reply, on any thread, makes
// the next call ask anew, so its own key presses and releases are never missed. It spares a
// round trip to the server per key.
constexpr auto KEY_STATE_REUSE = std::chrono::milliseconds(1);

const std::array<char, 32>& key_state(Connection& connection) {
  KeyStateReply& reply = connection.key_state;
  const auto now = std::chrono::steady_clock::now();
  const unsigned long sent = input_sent();
  if (reply.valid && reply.input_sent == sent && now - reply.taken < KEY_STATE_REUSE)
    return reply.keys;
  Display* display = connection.display.get();
  XQueryKeymap(display, reply.keys.data());
  connection.keys.refresh(display);
  reply.taken = now;
  reply.input_sent = sent;
  reply.valid = true;
  return reply.keys;
}

bool any_held(const std::array<char, 32>& keys, const KeycodeMap& map, int vk) {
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
  return any_held(key_state(*connection), connection->keys, vk) ? KEY_DOWN : 0;
}
