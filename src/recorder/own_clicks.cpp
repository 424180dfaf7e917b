#include "recorder/own_clicks.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Whether stamp `a` comes after stamp `b` on the millisecond clock, which wraps.
bool after(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

}  // namespace

void OwnClicks::clear() {
  recorded_.clear();
  marked_.clear();
}

// The window's stamp is never earlier than the hook's, and at most its lag later; the
// difference is taken in unsigned arithmetic, so a clock that wraps changes nothing.
bool OwnClicks::same(const HookButton& hook, const WindowButton& window) {
  return hook.press == window.press && hook.button >= 0 && hook.button < 32 &&
         (window.buttons >> hook.button & 1u) != 0 &&
         std::labs(hook.x - window.x) <= window.slack &&
         std::labs(hook.y - window.y) <= window.slack &&
         static_cast<std::uint32_t>(window.time - hook.time) <= window.lag_ms;
}

bool OwnClicks::hook_records(const HookButton& event, double t) {
  const auto mark = std::find_if(marked_.begin(), marked_.end(),
                                 [&](const WindowButton& m) { return same(event, m); });
  const bool marked = mark != marked_.end();
  if (marked) marked_.erase(mark);
  // The hook's later events are no earlier than this one, and a window's stamp is never
  // earlier than the hook's: a mark from before now will not be met.
  std::erase_if(marked_, [&](const WindowButton& m) { return after(event.time, m.time); });
  if (marked) return false;
  recorded_.push_back(Recorded{event, t});
  return true;
}

std::optional<OwnClicks::Recorded> OwnClicks::window_saw(const WindowButton& event) {
  // Neither this nor a later sighting can be an event recorded more than the lag before it.
  while (!recorded_.empty() && after(event.time - event.lag_ms, recorded_.front().event.time))
    recorded_.pop_front();
  // The newest match first: on Windows that is the event itself, even when an older click
  // at the same place is still remembered.
  for (auto it = recorded_.rbegin(); it != recorded_.rend(); ++it) {
    if (!same(it->event, event)) continue;
    const Recorded found = *it;
    recorded_.erase(std::next(it).base());
    return found;
  }
  marked_.push_back(event);
  return std::nullopt;
}
