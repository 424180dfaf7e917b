/*
 * Wraps the Win32 calls that read the cursor and inject mouse and key events. send_mouse resolves
 * both coordinates, moves the cursor and takes the button event from mouse_flag, while send_key
 * takes its flags from key_flags. Button events carry no position and land where the cursor
 * stands, so a move has to go out first.
 */
#include "automation/input.h"

#include "core/tables.h"

POINT get_cursor_pos() {
  POINT pt{};
  pt.x = 0;
  pt.y = 0;
  GetCursorPos(&pt);  // on failure the record stays (0, 0)
  return pt;
}

void do_click(bool right, std::optional<POINT> fixed) {
  if (fixed) SetCursorPos(fixed->x, fixed->y);
  const DWORD down = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  const DWORD up = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  mouse_event(down, 0, 0, 0, 0);
  mouse_event(up, 0, 0, 0, 0);
}

DWORD mouse_flag(std::string_view kind, std::string_view button) {
  struct Entry {
    std::string_view kind, button;
    DWORD flag;
  };
  static constexpr Entry table[] = {
      {"down", "L", MOUSEEVENTF_LEFTDOWN},   {"up", "L", MOUSEEVENTF_LEFTUP},
      {"down", "R", MOUSEEVENTF_RIGHTDOWN},  {"up", "R", MOUSEEVENTF_RIGHTUP},
      {"down", "M", MOUSEEVENTF_MIDDLEDOWN}, {"up", "M", MOUSEEVENTF_MIDDLEUP},
  };
  for (const Entry& e : table)
    if (e.kind == kind && e.button == button) return e.flag;
  return 0;
}

bool send_mouse(std::string_view kind, std::string_view button, const Coord& x,
                const Coord& y) {
  // Both coordinates are read before anything goes out.
  const std::optional<int> sx = x.screen();
  const std::optional<int> sy = y.screen();
  if (!sx || !sy) return false;
  SetCursorPos(*sx, *sy);
  if (kind == "move") return true;
  // A pair outside the table, such as ("down", "X"), yields 0: the cursor has moved, no button
  // event goes out, and the result is still true.
  if (const DWORD flag = mouse_flag(kind, button)) mouse_event(flag, 0, 0, 0, 0);
  return true;
}

DWORD key_flags(long long vk, bool down) {
  DWORD flags = down ? 0 : KEYEVENTF_KEYUP;
  if (is_extended_vk(vk)) flags |= KEYEVENTF_EXTENDEDKEY;
  return flags;
}

void send_key(long long vk, bool down) {
  keybd_event(static_cast<BYTE>(vk & 0xFF), 0, key_flags(vk, down), 0);
}
