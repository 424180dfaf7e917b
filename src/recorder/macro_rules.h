// The rules of recording and replay that need no thread, hook or window: which hook message
// becomes which macro event, the repetitions of a replay, and the status text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recorder/macro.h"
#include "win32/win32.h"

// Moves closer together than this (in recording time) are dropped.
inline constexpr double MOVE_SPACING = 0.015;

// The mouse event that a low-level mouse message at `pt`, `t` seconds into the recording,
// makes: a move only when `rec_moves` is set and `t` is at least MOVE_SPACING after
// `last_move` (the time of the last recorded move); a press or release of the left, right
// or middle button always. Everything else (wheels, extra buttons) makes none.
std::optional<MacroEvent> mouse_hook_event(WPARAM message, POINT pt, double t, bool rec_moves,
                                           double last_move);

// The key event that a low-level keyboard message for `vk` makes: none for a key of
// `hotkeys`, otherwise a press for WM_KEYDOWN and WM_SYSKEYDOWN and a release for anything
// else.
std::optional<MacroEvent> key_hook_event(WPARAM message, DWORD vk, double t,
                                         const std::array<int, 3>& hotkeys);

// The physical button (1 left, 2 middle, 3 right, as the hook numbers them) that a mouse
// event's `b` names, 0 for none of them; and the other way round, "" for none.
int button_number(std::string_view b);
const char* button_name(int number);

// Leaves out what a recording caught only half of: a release whose press came before the
// recording started, and a press still held when it stopped (for a key held down and
// repeating, every press after its last release). A key is told by its `vk`, a button by
// its `b`; everything else keeps its place and order.
void drop_half_strokes(std::vector<MacroEvent>& events);

// The passes of a replay from the repetitions field: the number cut toward zero, at least
// 1; 1 for a text that is no finite decimal number. Counts beyond long long are held as
// its largest value, which no replay lives to reach.
long long replay_reps(std::string_view text);

// `text` with every "{name}" of `values` replaced by the decimal number, in one pass, so a
// value is never read as a placeholder. Braces of other names stay as they are.
std::string fill_placeholders(std::string_view text,
                              const std::vector<std::pair<std::string, long long>>& values);

// The record button's caption in language `lang`: the `rec` text, or while recording "● "
// and the `play_stop` text. Empty for a language or key the table lacks.
std::string rec_caption(std::string_view lang, bool recording);
