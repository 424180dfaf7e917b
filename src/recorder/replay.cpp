// Replay: the current macro sent again as synthetic input, with its recorded timing, by a
// thread of its own per replay.
#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "automation/input.h"
#include "automation/precise_sleep.h"
#include "core/varnoll.h"
#include "recorder/macro_rules.h"

namespace {

constexpr double SLICE = 0.02;  // longest sleep between two looks at the stop flag

// The refusal after a replay's end lasts until the window and the hotkey poller have
// handled the replay's input, but never longer than this after _play_done: a poller that
// hangs, or input that keeps coming so the window is never done, does not keep it for good.
constexpr auto SETTLE_LIMIT = std::chrono::seconds(1);

// The process ends right after the window closes. A replay thread stopped by the close sees
// the stop within a slice and then sends its releases; the close waits for that, and the
// bound only keeps a thread stuck in a send from holding up the end.
constexpr auto RELEASE_WAIT = std::chrono::milliseconds(500);

// Held while a start claims `playing` for a new run and while a replay thread gives it
// back at its end, so an old thread never clears the flag of the run after it.
std::mutex& play_handover() {
  static std::mutex lock;
  return lock;
}

// What a replay pressed and has not released, latest press last, so that its end lets go
// of exactly that: the user's own keys and buttons are none of its business.
class HeldInput {
 public:
  HeldInput() = default;
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;
  // An exception leaving the replay still lets go.
  ~HeldInput() { release_all(); }

  // After send_key: only the low byte reaches the system, so 0x141 and 0x41 are one key.
  void key(long long vk, bool down) {
    std::erase_if(held_, [vk](const Held& h) { return h.up_flag == 0 && same_key(h.vk, vk); });
    if (down) held_.push_back({vk, 0});
  }

  // After a send_mouse that went out; pairs that send no button change change nothing.
  void mouse(std::string_view kind, std::string_view button) {
    if (mouse_flag(kind, button) == 0) return;
    const DWORD up = mouse_flag("up", button);
    std::erase_if(held_, [up](const Held& h) { return h.up_flag == up; });
    if (kind == "down") held_.push_back({0, up});
  }

  // The latest press first, as a chord comes apart. A button is released where the
  // pointer is; a key as it was pressed (the same flags).
  void release_all() noexcept {
    while (!held_.empty()) {
      const Held h = held_.back();
      held_.pop_back();
      try {
        if (h.up_flag)
          mouse_event(h.up_flag, 0, 0, 0, 0);
        else
          send_key(h.vk, false);
      } catch (...) {
        // The others are still let go.
      }
    }
  }

 private:
  struct Held {
    long long vk;   // a key, as the macro gave it
    DWORD up_flag;  // or a button: its release flag
  };
  static bool same_key(long long a, long long b) { return (a & 0xFF) == (b & 0xFF); }
  std::vector<Held> held_;
};

}  // namespace

void Varnoll::toggle_play() {
  if (playing)
    stop_play();
  else
    start_play();
}

void Varnoll::start_play() {
  if (playing || recording || _play_refusing()) return;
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
  _play_settle_deadline = std::chrono::steady_clock::time_point::max();  // set by _play_done
  ++_play_threads;
  try {
    refresh_macro_status();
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
      --_play_threads;
    }).detach();
  } catch (...) {
    // No status line or no thread: neither a replay nor a refusal is left without one.
    --_play_threads;
    {
      std::lock_guard guard(play_handover());
      if (play_run == run) playing = false;
    }
    _play_settling = false;
    try {
      refresh_macro_status();
    } catch (...) {
    }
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
  HeldInput held;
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
        held.mouse(ev.a, ev.b);
      } else {
        send_key(ev.vk, ev.down);
        held.key(ev.vk, ev.down);
      }
    }
  }
  // Whatever ended it, nothing it pressed stays down; _play_end then makes sure that the
  // releases have reached the system.
  held.release_all();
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
  // The replay's last input (a click on Play or Record, a press of a hotkey, a release at
  // its end) may still be on its way to the window or the hotkey poller: start_play and
  // start_record refuse until both have handled it, so the replay cannot start itself
  // again. The wait is armed before the status line is touched, so an error there does not
  // leave the refusal to its deadline.
  const std::uint64_t run = play_run;
  _play_settle_deadline = std::chrono::steady_clock::now() + SETTLE_LIMIT;
  try {
    const std::uint64_t polls = hotkey_polls;
    root.after_input_handled([this, polls, run] { _await_hotkey_polls(polls, run); });
  } catch (...) {
    _play_settling = false;  // nothing would end it
  }
  refresh_macro_status();
}

void Varnoll::_await_hotkey_polls(std::uint64_t polls, std::uint64_t run) {
  if (play_run != run) return;  // a later replay has a refusal of its own
  try {
    // The poll running now may have looked before the input arrived; the one after it has
    // seen it, and its posts are queued ahead of the one below.
    if (hotkey_running && hotkey_polls < polls + 2 &&
        std::chrono::steady_clock::now() < _play_settle_deadline) {
      root.after(5, [this, polls, run] { _await_hotkey_polls(polls, run); });
      return;
    }
    root.post([this, run] {
      if (play_run == run) _play_settling = false;
    });
  } catch (...) {
    _play_settling = false;
  }
}

bool Varnoll::_play_refusing() {
  if (_play_settling && std::chrono::steady_clock::now() >= _play_settle_deadline)
    _play_settling = false;
  return _play_settling;
}

void Varnoll::_await_play_threads() {
  const auto deadline = std::chrono::steady_clock::now() + RELEASE_WAIT;
  while (_play_threads > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
