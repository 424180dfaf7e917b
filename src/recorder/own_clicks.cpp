#include "recorder/own_clicks.h"

void OwnClicks::clear() {
  marked_ = {};
  recorded_ = {};
  next_marked_ = next_recorded_ = 0;
}

// The window's stamp is never earlier than the hook's, and at most LAG_MS later; the
// difference is taken in unsigned arithmetic, so a clock that wraps changes nothing.
bool OwnClicks::same(const ButtonStamp& hook, const ButtonStamp& window) {
  return hook.press == window.press && hook.x == window.x && hook.y == window.y &&
         static_cast<std::uint32_t>(window.time - hook.time) <= LAG_MS;
}

void OwnClicks::push(std::array<Entry, N>& ring, std::size_t& next, const Entry& e) {
  ring[next] = e;
  next = (next + 1) % N;
}

bool OwnClicks::hook_records(const ButtonStamp& event, double t) {
  for (Entry& m : marked_) {
    if (m.live && same(event, m.event)) {
      m.live = false;
      return false;
    }
  }
  push(recorded_, next_recorded_, Entry{event, t, true});
  return true;
}

std::optional<double> OwnClicks::window_saw(const ButtonStamp& event) {
  // The newest match first: on Windows that is the event itself, even when an older click
  // at the same place is still remembered.
  for (std::size_t i = 0; i < N; ++i) {
    Entry& r = recorded_[(next_recorded_ + N - 1 - i) % N];
    if (r.live && same(r.event, event)) {
      r.live = false;
      return r.t;
    }
  }
  push(marked_, next_marked_, Entry{event, 0.0, true});
  return std::nullopt;
}
