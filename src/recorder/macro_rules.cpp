/*
 * Turns hook messages into macro events, trims the finished list to whole strokes, and works out
 * replay counts and label texts. The functions keep no state between calls: the recorder passes in
 * the time of the last move and stores the new one itself. The "down"/"up" and "L"/"M"/"R" texts
 * written by the mouse conversion are what the trimming later reads to pair presses with releases,
 * so both must use the same words.
 */
#include "recorder/macro_rules.h"

#include <bitset>
#include <limits>

#include "automation/numbers.h"
#include "core/lang.h"

namespace {

struct ButtonMessage {
  UINT message;
  const char* a;
  const char* b;
};

constexpr ButtonMessage BUTTON_MESSAGES[] = {
    {WM_LBUTTONDOWN, "down", "L"}, {WM_LBUTTONUP, "up", "L"},
    {WM_RBUTTONDOWN, "down", "R"}, {WM_RBUTTONUP, "up", "R"},
    {WM_MBUTTONDOWN, "down", "M"}, {WM_MBUTTONUP, "up", "M"},
};

// The macro's names of the buttons by their numbers; 0 names none.
constexpr const char* BUTTON_NAMES[] = {"", "L", "M", "R"};

// One slot per virtual key and one per button; -1 for a move or anything without a slot.
constexpr int KEY_SLOTS = 256;
constexpr int SLOTS = KEY_SLOTS + 3;

// Keys take slots 0 to 255 and buttons follow: "R" is button 3, so 256 + 3 - 1 = 258, the last
// slot. The range test on `vk` keeps the bitsets from being indexed out of bounds.
int stroke_slot(const MacroEvent& e) {
  if (e.kind == 'k') return e.vk >= 0 && e.vk < KEY_SLOTS ? e.vk : -1;
  if (e.a != "down" && e.a != "up") return -1;
  const int button = button_number(e.b);
  return button ? KEY_SLOTS + button - 1 : -1;
}

bool is_press(const MacroEvent& e) { return e.kind == 'k' ? e.down : e.a == "down"; }

}  // namespace

int button_number(std::string_view b) {
  for (int n = 1; n <= 3; ++n)
    if (b == BUTTON_NAMES[n]) return n;
  return 0;
}

const char* button_name(int number) {
  return number >= 1 && number <= 3 ? BUTTON_NAMES[number] : "";
}

// Two passes mark, then one compacts. For one key with up, down, down, up, down, the forward pass
// drops the first up, the backward pass drops the last down, and the three between stay.
void drop_half_strokes(std::vector<MacroEvent>& events) {
  std::vector<bool> keep(events.size(), true);
  std::bitset<SLOTS> held;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const int slot = stroke_slot(events[i]);
    if (slot < 0) continue;
    if (is_press(events[i]))
      held.set(slot);
    else if (held[slot])
      held.reset(slot);
    else
      keep[i] = false;
  }
  // Walking backwards, a press is kept only if a release of its slot has already been met.
  std::bitset<SLOTS> released_later;
  for (std::size_t i = events.size(); i-- > 0;) {
    const int slot = stroke_slot(events[i]);
    if (slot < 0) continue;
    if (!is_press(events[i]))
      released_later.set(slot);
    else if (!released_later[slot])
      keep[i] = false;
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < events.size(); ++i)
    if (keep[i]) {
      // Skipping `out == i` avoids moving an event onto itself, which could lose its strings.
      if (out != i) events[out] = std::move(events[i]);
      ++out;
    }
  events.resize(out);
}

std::optional<MacroEvent> mouse_hook_event(WPARAM message, POINT pt, double t, bool rec_moves,
                                           double last_move) {
  if (message == WM_MOUSEMOVE) {
    // Written as a negated `>=` so that a not-a-number time also drops the move.
    if (!rec_moves || !(t - last_move >= MOVE_SPACING)) return std::nullopt;
    return MacroEvent::mouse(t, "move", "", pt.x, pt.y);
  }
  for (const ButtonMessage& m : BUTTON_MESSAGES)
    if (message == m.message) return MacroEvent::mouse(t, m.a, m.b, pt.x, pt.y);
  return std::nullopt;
}

std::optional<MacroEvent> key_hook_event(WPARAM message, DWORD vk, double t,
                                         const std::array<int, 3>& hotkeys) {
  // A negative entry matches no key; without the test, the cast would turn it into a large
  // unsigned number.
  for (int hotkey : hotkeys)
    if (hotkey >= 0 && static_cast<DWORD>(hotkey) == vk) return std::nullopt;
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  return MacroEvent::key(t, static_cast<int>(vk), down);
}

long long replay_reps(std::string_view text) {
  // read_whole also takes the words for infinity and not-a-number, and gives none for them.
  const std::optional<double> whole = read_whole(text);
  if (!whole || *whole < 1) return 1;
  // 2^63 is the first double beyond long long.
  if (*whole >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
  return static_cast<long long>(*whole);
}

std::string fill_placeholders(std::string_view text,
                              const std::vector<std::pair<std::string, long long>>& values) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool filled = false;
    if (text[at] == '{') {
      for (const auto& [name, value] : values) {
        const std::size_t end = at + 1 + name.size();
        // The bound is tested first, so `text[end]` is never read past the end, as with "{n" at
        // the end of the text.
        if (end < text.size() && text.compare(at + 1, name.size(), name) == 0 &&
            text[end] == '}') {
          out += std::to_string(value);
          at = end + 1;
          filled = true;
          break;
        }
      }
    }
    if (!filled) out += text[at++];
  }
  return out;
}

std::string rec_caption(std::string_view lang, bool recording) {
  const std::string_view* text = lang_text(lang, recording ? "play_stop" : "rec");
  if (!text) return {};
  return recording ? "\u25CF " + std::string(*text) : std::string(*text);
}
