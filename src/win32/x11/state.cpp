// The pointer and key state, as the server sees it at the moment of the call.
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

bool any_held(const char keys[32], const KeycodeMap& map, int vk) {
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
  Display* display = connection->display.get();
  if (unsigned mask = button_mask(vk)) return (query_pointer(display).mask & mask) ? KEY_DOWN : 0;
  char keys[32];
  XQueryKeymap(display, keys);
  connection->keys.refresh(display);
  return any_held(keys, connection->keys, vk) ? KEY_DOWN : 0;
}
