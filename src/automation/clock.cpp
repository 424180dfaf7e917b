#include <string>
#include <string_view>

#include "automation/clock_text.h"
#include "core/tables.h"
#include "core/varnoll.h"

namespace {

std::string trimmed(std::string s) {
  const char* space = " \t\n\r\f\v";
  const std::size_t b = s.find_first_not_of(space);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// One step of the clock; a failure ends only that step, so the others still run.
template <class Fn>
void step(Fn fn) {
  try {
    fn();
  } catch (...) {
  }
}

}  // namespace

void Varnoll::refresh_status() {
  if (status_lbl.empty()) return;  // before the window is built
  std::string_view key = "idle";
  std::string_view colour = MUTED;
  if (clicking) {
    key = "run";
    colour = GL;
  } else if (v_sched_on.get()) {
    key = "wait";
    colour = GOLD;
  }
  root.configure_changed(status_lbl, {"-text", L(key), "-fg", colour});  // redrawn only on a change
}

void Varnoll::tick() {
  // Re-armed however this step ends: one failing step must not stop the clock, the
  // schedule and the status line for good.
  struct Rearm {
    Varnoll& self;
    ~Rearm() {
      try {
        self.root.after(500, [&s = self] { s.tick(); });
      } catch (...) {
      }
    }
  } rearm{*this};

  double now = 0.0;
  LocalTimeTexts local;
  try {
    now = wall_clock();
    local = local_time_texts(now);
  } catch (...) {
    return;  // without a time reading there is nothing to show; the next step tries again
  }
  // A label set to the text it shows already would only be redrawn: that is skipped, and
  // most steps change nothing but the clock, once a second.
  auto show = [this](const std::string& path, const std::string& text) {
    if (!path.empty()) root.configure_changed(path, {"-text", text});
  };

  step([&] { show(clock_lbl, local.clock); });
  step([&] { show(date_lbl, local.date); });
  step([&] { show(clicks_lbl, std::to_string(count.load())); });
  step([&] {
    if (clicking && start_time && *start_time != 0)
      show(runtime_lbl, run_time_text(elapsed_seconds(*start_time, now)));
  });
  step([&] {
    if (v_sched_on.get() && !clicking) {
      const std::string target = trimmed(v_sched_time.get());
      if (local.hm == target && sched_fired_minute != local.hm) {
        sched_fired_minute = local.hm;  // latched before the run starts
        start_clicking();
      }
    }
  });
  if (sched_fired_minute && *sched_fired_minute != local.hm) sched_fired_minute.reset();
  step([&] {
    if (!clicking) refresh_status();
  });
}
