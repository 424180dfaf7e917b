// Replay: the current macro sent again as synthetic input, with its recorded timing, by a
// thread of its own per replay.
#include <chrono>
#include <mutex>
#include <thread>

#include "automation/input.h"
#include "automation/precise_sleep.h"
#include "core/varnoll.h"
#include "recorder/macro_rules.h"

namespace {

constexpr double SLICE = 0.02;  // longest sleep between two looks at the stop flag

// A key the replay pressed reaches the hotkey poller only at its next poll; should the
// poller hang, the replay does not stay refused for longer than this.
constexpr auto POLL_WAIT = std::chrono::seconds(1);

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
  if (playing || recording || _play_settling) return;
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
  _play_settling = true;
  refresh_macro_status();
  try {
    std::thread([this, reps, loop, run] {
      const tk::WorkerThread tcl_state;  // given back when the thread ends
      try {
        _play_thread(reps, loop, run);
      } catch (...) {
        // The end steps did not run: run them as they would have.
        try {
          _play_end(run);
        } catch (...) {
        }
      }
    }).detach();
  } catch (...) {
    // No thread: do not show a replay that does not run.
    playing = false;
    _play_settling = false;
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
  // An empty copy (the macro was replaced between the start and the copy) ends at once.
  for (long long r = 0; !failed && !events.empty() && running() && (loop || r < reps); ++r) {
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
  _play_end(run);
}

void Varnoll::_play_end(std::uint64_t run) {
  {
    std::lock_guard guard(play_handover());
    if (play_run == run) playing = false;
  }
  // A synchronous call: the input this thread sent has reached the system before the UI
  // thread hears of the end (see _play_done).
  POINT where;
  GetCursorPos(&where);
  root.post([this] { _play_done(); });
}

void Varnoll::_play_done() {
  refresh_macro_status();
  // The replay's last input (a click on Play or Record, a press of a hotkey) may still be
  // on its way to the window or the hotkey poller: start_play and start_record refuse
  // until both have handled it, so the replay cannot start itself again.
  const std::uint64_t polls = hotkey_polls;
  const auto deadline = std::chrono::steady_clock::now() + POLL_WAIT;
  root.after_input_handled([this, polls, deadline] { _await_hotkey_polls(polls, deadline); });
}

void Varnoll::_await_hotkey_polls(std::uint64_t polls,
                                  std::chrono::steady_clock::time_point deadline) {
  // The poll running now may have looked before the input arrived; the one after it has
  // seen it, and its posts are queued ahead of the one below.
  if (hotkey_running && hotkey_polls < polls + 2 && std::chrono::steady_clock::now() < deadline) {
    root.after(5, [this, polls, deadline] { _await_hotkey_polls(polls, deadline); });
    return;
  }
  root.post([this] { _play_settling = false; });
}
