// Clicks on the recorder's own buttons (record, play, stop replay), kept out of a recording
// whichever sees them first: the low-level hook, or the window's binding on the button.
// On Windows the hook always sees an event first and the window later; on X11 either may
// come first, and the release of a stopping click often reaches the hook only after the
// stop. Free of locks: the caller holds macro_events_lock around every call, so that a
// check and the append or removal it decides form one step.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// A button press or release as the low-level hook had it: the physical button (1 left,
// 2 middle, 3 right), the time stamp of the system's clock in milliseconds and the screen
// position in the hook's coordinates.
struct HookButton {
  bool press = false;
  int button = 1;
  std::uint32_t time = 0;
  long x = 0;
  long y = 0;
};

// A press or release of the primary button that one of the recorder's buttons received,
// in the hook's terms: the physical buttons that act as the primary one (a mask of
// 1 << button); the window's time stamp, which may be up to `lag_ms` later than the hook's
// for the same event; and its position brought into the hook's coordinates, which may be
// off by up to `slack` pixels in either axis.
struct WindowButton {
  bool press = false;
  unsigned buttons = 1u << 1;
  std::uint32_t time = 0;
  std::uint32_t lag_ms = 0;
  long x = 0;
  long y = 0;
  long slack = 0;
};

class OwnClicks {
 public:
  // Forgets everything; at the start of each recording.
  void clear();

  // The hook has a button event that it would record as the macro event at time `t`
  // (seconds). False: the event is one the window already marked, and is left out.
  // True: record it; it is remembered, should the window mark it later.
  bool hook_records(const HookButton& event, double t);

  struct Recorded {
    HookButton event;
    double t = 0.0;
  };
  // The window saw `event` on one of the recorder's buttons. When the hook recorded it
  // already, returns that event and the `t` of its macro event, which the caller removes;
  // otherwise the event is marked, and the hook will leave it out.
  std::optional<Recorded> window_saw(const WindowButton& event);

 private:
  static bool same(const HookButton& hook, const WindowButton& window);

  // Each side sees its events in the order of their time stamps, so an entry is kept only
  // while the other side may still meet it: however many events come between, and never
  // a fixed number of them.
  std::deque<Recorded> recorded_;     // recorded by the hook, not yet seen by the window
  std::vector<WindowButton> marked_;  // seen by the window, not yet by the hook
};
