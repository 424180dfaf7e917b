// The only places that read the cursor or produce synthetic input. No state, no lock, no
// pause: callers on any thread pace the calls themselves.
#pragma once

#include <optional>
#include <string_view>

#include "automation/numbers.h"
#include "win32/win32.h"

// The cursor's screen position; (0, 0) when the system does not say.
POINT get_cursor_pos();

// Moves to `fixed` first when it is given ((0, 0) included), then presses and releases the
// left button, or the right one when `right` is set, wherever the cursor then is.
void do_click(bool right = false, std::optional<POINT> fixed = std::nullopt);

// Replays one recorded mouse event: a move to (x, y), then, unless `kind` is "move", the
// button change of the pair (kind, button) when the pair is a known one ("down"/"up" with
// "L", "R", "M", compared exactly). Returns false, having sent nothing at all, when x or y
// is no screen coordinate (see Coord::screen).
[[nodiscard]] bool send_mouse(std::string_view kind, std::string_view button, const Coord& x,
                              const Coord& y);

// The flag that `mouse_event` gets for a button change, or 0 for a pair that has none.
DWORD mouse_flag(std::string_view kind, std::string_view button);

// Replays one key press (`down`) or release; keys of EXTENDED_VKS carry the extended-key
// flag. Only the low byte of `vk` reaches the system.
void send_key(long long vk, bool down);

// The flags that send_key gives `keybd_event`.
DWORD key_flags(long long vk, bool down);
