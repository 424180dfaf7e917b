#include <mutex>
#include <thread>

#include "automation/click_settings.h"
#include "automation/input.h"
#include "automation/precise_sleep.h"
#include "core/varnoll.h"

namespace {

// Guards the hand-over between runs: a worker's count and limit step, and a start's reset,
// never interleave, so a worker whose run has just been replaced cannot touch the new
// run's `clicking` or `count`. Held only for those few instructions.
std::mutex& run_handover() {
  static std::mutex lock;
  return lock;
}

constexpr double kSlice = 0.03;  // longest sleep between two looks at the stop flag

}  // namespace

void Varnoll::start_clicking() {
  ClickSnapshot snapshot;
  {
    std::lock_guard lock(run_handover());
    if (clicking) return;
    snapshot.run = ++click_run;
    clicking = true;
    count = 0;
  }
  try {
    start_time = wall_clock();
    snapshot.interval = interval_seconds();
    snapshot.right = v_button.get() == "right";
    snapshot.fixed = fixed_position(v_pos.get(), v_x.get(), v_y.get());
    snapshot.limited = v_limit_on.get();
    snapshot.limit_n = click_limit(v_limit_n.get());
    std::thread([this, snapshot] {
      try {
        click_loop(snapshot);
      } catch (...) {
      }
    }).detach();
  } catch (...) {
    // No worker started: do not show a run that does not exist.
    clicking = false;
  }
  refresh_status();
}

void Varnoll::stop_clicking() {
  clicking = false;
  refresh_status();
}

void Varnoll::toggle() {
  if (clicking)
    stop_clicking();
  else
    start_clicking();
}

double Varnoll::interval_seconds() {
  auto num = [](const tk::StringVar& v, double d = 0.0) { return interval_field(v.get(), d); };
  return interval_from_parts(num(v_h), num(v_m), num(v_s), num(v_ms));
}

void Varnoll::click_loop(ClickSnapshot snapshot) {
  auto running = [&] { return clicking.load() && click_run.load() == snapshot.run; };
  while (running()) {
    do_click(snapshot.right, snapshot.fixed);
    {
      std::lock_guard lock(run_handover());
      if (click_run.load() != snapshot.run) return;
      ++count;
      if (snapshot.limited && count.load() >= snapshot.limit_n) {
        clicking = false;
        return;
      }
    }
    // Counts the requested sleeps, not the time that passes: nothing is made up for.
    double slept = 0.0;
    while (running() && slept < snapshot.interval) {
      const double chunk = snapshot.interval - slept < kSlice ? snapshot.interval - slept : kSlice;
      precise_sleep(chunk);
      slept += chunk;
    }
  }
}
