// Synthetic input through XTest on the calling thread's own connection.
#include <algorithm>
#include <cstdint>

#include <X11/extensions/XTest.h>

#include "win32/win32.h"
#include "win32/x11/display.h"
#include "win32/x11/keymap.h"

namespace win32::x11 {
namespace {

Connection* xtest_connection() {
  Connection* connection = thread_connection();
  return connection && connection->xtest ? connection : nullptr;
}

struct ButtonFlag {
  DWORD flag;
  unsigned button;  // X numbers the middle button 2 and the right one 3
  bool press;
};

// In the order Windows acts on them when several are given at once: a down before its up.
constexpr ButtonFlag BUTTON_FLAGS[] = {
    {MOUSEEVENTF_LEFTDOWN, 1, true},   {MOUSEEVENTF_LEFTUP, 1, false},
    {MOUSEEVENTF_RIGHTDOWN, 3, true},  {MOUSEEVENTF_RIGHTUP, 3, false},
    {MOUSEEVENTF_MIDDLEDOWN, 2, true}, {MOUSEEVENTF_MIDDLEUP, 2, false},
};

int to_wire(int coordinate) {
  // The protocol carries 16-bit coordinates; clamping keeps a far-off position from
  // wrapping round to some point on the screen.
  return std::clamp(coordinate, int{INT16_MIN}, int{INT16_MAX});
}

}  // namespace
}  // namespace win32::x11

using namespace win32::x11;

// Synchronous on Windows; here the move is sent and flushed, and the call returns without
// waiting for the server, which acts on it a fraction of a millisecond later. What the
// process does next sees the move all the same: this thread's later requests travel behind
// it on its connection, and another thread's input or GetCursorPos first waits until the
// server has acted on it (after_moves_of_other_threads). Only another process that asks
// for the pointer in that fraction of a millisecond still sees the old position, as if the
// move had come a moment later; on Windows it would see the new one.
BOOL SetCursorPos(int x, int y) {
  Connection* connection = thread_connection();
  if (!connection) return FALSE;
  Display* display = connection->display.get();
  after_moves_of_other_threads(*connection);
  // X has no negative root coordinates and no screen space beyond the root window: the
  // server keeps the pointer on the screen, so a position left of or above it (a monitor
  // there, on Windows) ends up on the screen's edge.
  if (connection->xtest)
    XTestFakeMotionEvent(display, -1, to_wire(x), to_wire(y), CurrentTime);
  else  // the core protocol can still move the pointer
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, to_wire(x), to_wire(y));
  flush(*connection);
  moved(*connection);
  return TRUE;
}

// Only the button flags are served; the movement, wheel data and extra information, which
// the program never sets, are ignored.
void mouse_event(DWORD flags, DWORD, DWORD, DWORD, ULONG_PTR) {
  Connection* connection = xtest_connection();
  if (!connection) return;
  after_moves_of_other_threads(*connection);
  bool sent = false;
  for (const ButtonFlag& b : BUTTON_FLAGS) {
    if (!(flags & b.flag)) continue;
    XTestFakeButtonEvent(connection->display.get(), b.button, b.press, CurrentTime);
    sent = true;
  }
  if (sent) flush(*connection);  // queued, as on Windows: no wait for the server
}

// The scan code is not used, as on Windows when no scan-code flag is given; the extended-key
// flag has no meaning on X, where the keysym already tells the keys apart.
void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
  KeySym keysym = keysym_for_vk(vk);
  if (keysym == NoSymbol) return;
  Connection* connection = xtest_connection();
  if (!connection) return;
  Display* display = connection->display.get();
  connection->keys.refresh(display);
  const bool press = !(flags & KEYEVENTF_KEYUP);
  // A key the layout lacks (F13 to F24 on most) is lent a spare keycode while in use.
  KeyCode keycode = keycode_to_send(display, connection->keys, keysym, press);
  if (!keycode) return;
  after_moves_of_other_threads(*connection);
  XTestFakeKeyEvent(display, keycode, press, CurrentTime);
  flush(*connection);  // queued, as on Windows: no wait for the server
}
