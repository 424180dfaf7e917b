// Replay: the current macro sent again as synthetic input, with its recorded timing, by a
// thread of its own per replay.
#include <mutex>
#include <thread>

#include "automation/input.h"
#include "automation/precise_sleep.h"
#include "core/varnoll.h"
#include "recorder/macro_rules.h"

namespace {

constexpr double SLICE = 0.02;  // longest sleep between two looks at the stop flag

// Held while a start claims `playing` for a new run and while a replay thread gives it
// back at its end, so an old thread never clears the flag of the run after it.
std::mutex& play_handover() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void Varnoll::toggle_play() {
  if (playing)
    stop_play();
  else
    start_play();
}

void Varnoll::start_play() {
  if (playing || recording) return;
  std::size_t n;
  {
    std::lock_guard hold(macro_events_lock);
    n = macro_events.size();
  }
  if (n == 0) return;
  const long long reps = replay_reps(v_reps.get());
  const bool loop = v_loop.get();
  std::uint64_t run;
  {
    std::lock_guard guard(play_handover());
    run = ++play_run;
    playing = true;
  }
  refresh_macro_status();
  try {
    std::thread([this, reps, loop, run] {
      try {
        _play_thread(reps, loop, run);
      } catch (...) {
        // The end steps did not run: give the flag back as they would have.
        {
          std::lock_guard guard(play_handover());
          if (play_run == run) playing = false;
        }
        try {
          root.post([this] { _play_done(); });
        } catch (...) {
        }
      }
    }).detach();
  } catch (...) {
    // No thread: do not show a replay that does not run.
    playing = false;
    refresh_macro_status();
  }
}

void Varnoll::stop_play() { playing = false; }

void Varnoll::_play_thread(long long reps, bool loop, std::uint64_t run) {
  auto running = [&] { return playing.load() && play_run.load() == run; };
  std::vector<MacroEvent> events;
  {
    std::lock_guard hold(macro_events_lock);
    events = macro_events;
  }
  bool failed = false;
  for (long long r = 0; !failed && running() && (loop || r < reps); ++r) {
    double prev_t = 0.0;
    for (const MacroEvent& ev : events) {
      if (!running()) break;
      const double dt = ev.t - prev_t;
      prev_t = ev.t;
      // Counts the requested slices, not the time that passes: nothing is made up for.
      double slept = 0.0;
      while (running() && slept < dt) {
        const double chunk = dt - slept < SLICE ? dt - slept : SLICE;
        precise_sleep(chunk);
        slept += chunk;
      }
      if (!running()) break;
      if (ev.kind == 'm') {
        // A position that is no screen coordinate ends the replay at this event.
        if (!send_mouse(ev.a, ev.b, Coord(ev.x), Coord(ev.y))) {
          failed = true;
          break;
        }
      } else {
        send_key(ev.vk, ev.down);
      }
    }
  }
  {
    std::lock_guard guard(play_handover());
    if (play_run == run) playing = false;
  }
  root.post([this] { _play_done(); });
}

void Varnoll::_play_done() { refresh_macro_status(); }
