/*
 * Counts down three seconds on the button, then stores the cursor's position as the fixed one.
 */
#include <string>

#include "automation/input.h"
#include "core/varnoll.h"

void Varnoll::grab_position() { _countdown(3); }

void Varnoll::_countdown(int n) {
  if (n > 0) {
    if (!btn_getpos.empty()) root.configure(btn_getpos, {"-text", "... " + std::to_string(n)});
    // Each step schedules the next and returns, so the event loop keeps running.
    root.after(1000, [this, n] { _countdown(n - 1); });
    return;
  }
  const POINT p = get_cursor_pos();
  v_x.set(std::to_string(p.x));
  v_y.set(std::to_string(p.y));
  v_pos.set("fix");
  if (!btn_getpos.empty()) root.configure(btn_getpos, {"-text", L("getpos")});
}
