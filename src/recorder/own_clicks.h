// Clicks on the recorder's own buttons (record, play, stop replay), kept out of a recording
// whichever sees them first: the low-level hook, or the window's binding on the button.
// On Windows the hook always sees an event first and the window later; on X11 either may
// come first, and the release of a stopping click often reaches the hook only after the
// stop. Free of locks: the caller holds macro_events_lock around every call, so that a
// check and the append or removal it decides form one step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// One left-button press or release, with the time stamp of the system's clock in
// milliseconds (on X11 the server's time, the same for hook and window; on Windows the hook
// has the input's time and the window a later reading of the same tick count) and the
// screen position.
struct ButtonStamp {
  bool press = false;
  std::uint32_t time = 0;
  long x = 0;
  long y = 0;
};

class OwnClicks {
 public:
  // Forgets everything; at the start of each recording.
  void clear();

  // The hook has a left-button event that it would record as the macro event at time `t`
  // (seconds). False: the event is one the window already marked, and is left out.
  // True: record it; it is remembered, should the window mark it later.
  bool hook_records(const ButtonStamp& event, double t);

  // The window saw `event` on one of the recorder's buttons. When the hook recorded it
  // already, returns the `t` of that macro event, which the caller removes; otherwise the
  // event is marked, and the hook will leave it out.
  std::optional<double> window_saw(const ButtonStamp& event);

  // How far the window's time stamp may lag behind the hook's for the same event.
  static constexpr std::uint32_t LAG_MS = 10000;

 private:
  struct Entry {
    ButtonStamp event;
    double t = 0.0;
    bool live = false;
  };
  static constexpr std::size_t N = 8;  // a few clicks in flight are plenty
  static bool same(const ButtonStamp& hook, const ButtonStamp& window);
  static void push(std::array<Entry, N>& ring, std::size_t& next, const Entry& e);

  std::array<Entry, N> marked_{};    // seen by the window, not yet by the hook
  std::size_t next_marked_ = 0;
  std::array<Entry, N> recorded_{};  // recorded by the hook, not yet seen by the window
  std::size_t next_recorded_ = 0;
};
