// Synthetic input through XTest on the calling thread's own connection.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

#include <X11/extensions/XTest.h>

#include "win32/win32.h"
#include "win32/x11/display.h"
#include "win32/x11/keymap.h"
#include "win32/x11/pointer_watch.h"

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

// What SetCursorPos knows of the pointer, one per thread. A pointer that already stands where
// a move puts it is seen there by every connection, so waiting for that move shows nobody
// anything: it stands there when the thread's last move went there and was waited for, and
// since then no thread of the process has moved it and the watch has seen no motion (other
// than XTest moves to the same point, this thread's own among them). The move is sent all
// the same, behind nothing but the thread's own earlier requests, so the clicks that follow
// it land there even after a move the watch cannot see (a warp by another client, a grab's
// confinement, a smaller screen); until the server has acted on it, a GetCursorPos elsewhere
// may then still see the other position, as if that move had come a moment later. Motion on
// its way to the watch when the thread looks is the same race as on Windows between
// SetCursorPos and a move of the mouse. The watch is opened once a thread moves to the same
// point twice in a row (a click run at a fixed position, a button pressed where the pointer
// was moved to), and its events pile up while its thread makes no more moves; the threads
// that move the pointer here end with their run or their replay.
class CursorState {
 public:
  // Whether the pointer stands at (x, y); if so, the move about to go there is counted.
  bool stands_at(int x, int y) {
    if (!moved_ || x != x_ || y != y_ || !known_ || !watch_ || !watch_->unmoved_at(x, y))
      return false;
    unsigned long count = own_move_;
    if (!cursor_moves.compare_exchange_strong(count, count + 1)) return false;
    own_move_ = count + 1;
    return true;
  }

  // Before a move that is waited for: what the watch has seen so far came before it.
  void watch_from_now(bool xtest, int x, int y) {
    own_move_ = cursor_moves.fetch_add(1) + 1;
    if (!watch_ && opening_.valid()) take_watch();
    if (watch_) {
      watch_->clear();
    } else if (moved_ && x == x_ && y == y_ && xtest && !watch_tried_) {
      watch_tried_ = true;
      start_watch();
    }
  }

  // After a move that has been waited for; `exact` when the pointer is where it was asked to.
  void moved_to(int x, int y, bool exact) {
    moved_ = true;
    x_ = x;
    y_ = y;
    known_ = exact && watch_;
  }

 private:
  // A new connection takes a few milliseconds, which would hold up a click or a replayed
  // event: it is opened beside the thread, which waits for its moves until the watch is there.
  void start_watch() {
    try {
      opening_ = std::async(std::launch::async, [] { return PointerWatch::open(); });
    } catch (...) {  // no thread to open it: the moves are waited for, as without a watch
    }
  }

  void take_watch() {
    if (opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    try {
      watch_ = opening_.get();
    } catch (...) {
    }
  }

  std::unique_ptr<PointerWatch> watch_;
  std::future<std::unique_ptr<PointerWatch>> opening_;  // waits for the opening when dropped
  bool watch_tried_ = false;
  bool moved_ = false;  // the thread's last move that was waited for went to (x_, y_)
  int x_ = 0;
  int y_ = 0;
  bool known_ = false;  // and the pointer stood there then
  unsigned long own_move_ = 0;  // the process's move count right after this thread's last move

  // Goes up by one for every move of any thread, so another thread's move since this one's
  // shows even while its motion is on its way to the watch.
  static inline std::atomic<unsigned long> cursor_moves{0};
};
thread_local CursorState this_thread_cursor;

bool on_screen(Display* display, int x, int y) {
  const int screen = DefaultScreen(display);
  return x >= 0 && y >= 0 && x < DisplayWidth(display, screen) &&
         y < DisplayHeight(display, screen);
}

int to_wire(int coordinate) {
  // The protocol carries 16-bit coordinates; clamping keeps a far-off position from
  // wrapping round to some point on the screen.
  return std::clamp(coordinate, int{INT16_MIN}, int{INT16_MAX});
}

}  // namespace
}  // namespace win32::x11

using namespace win32::x11;

BOOL SetCursorPos(int x, int y) {
  Connection* connection = thread_connection();
  if (!connection) return FALSE;
  Display* display = connection->display.get();
  CursorState& cursor = this_thread_cursor;
  const bool stands = cursor.stands_at(x, y);
  if (!stands) cursor.watch_from_now(connection->xtest, x, y);
  // X has no negative root coordinates and no screen space beyond the root window: the
  // server keeps the pointer on the screen, so a position left of or above it (a monitor
  // there, on Windows) ends up on the screen's edge.
  if (connection->xtest)
    XTestFakeMotionEvent(display, -1, to_wire(x), to_wire(y), CurrentTime);
  else  // the core protocol can still move the pointer
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, to_wire(x), to_wire(y));
  if (stands) {
    flush(*connection);
    return TRUE;
  }
  // Synchronous on Windows: a GetCursorPos anywhere sees the move once this returns.
  sync(*connection);
  // Off the screen the server puts the pointer somewhere else than asked.
  cursor.moved_to(x, y, connection->xtest && on_screen(display, x, y));
  return TRUE;
}

// Only the button flags are served; the movement, wheel data and extra information, which
// the program never sets, are ignored.
void mouse_event(DWORD flags, DWORD, DWORD, DWORD, ULONG_PTR) {
  Connection* connection = xtest_connection();
  if (!connection) return;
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
  XTestFakeKeyEvent(display, keycode, press, CurrentTime);
  flush(*connection);  // queued, as on Windows: no wait for the server
}
