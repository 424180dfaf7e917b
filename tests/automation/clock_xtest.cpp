// The clock timer with a clock the test sets: labels, run time, the scheduled start and its
// latch, and the re-arming that keeps all of it going.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "app.h"
#include "automation/clock_text.h"
#include "core/tables.h"
#include "support/configure_spy.h"

namespace {

using apptest::fake_now;
using apptest::text_of;
using apptest::wait_until;
using namespace std::chrono_literals;

// The tests drive the clock step by hand: a time in epoch seconds goes into fake_now, tick() runs
// one step, and the labels, the clicking flag and the latch are read back. Schedule tests do the
// same from a list of steps played by run_script. Only the last test leaves the stepping to the
// timer, so it alone runs the event loop and measures real time with the steady clock.
constexpr double kDay = 86400.0;
constexpr double kFriday = 1710460800.0;  // Friday, 15 March 2024, 00:00 UTC

// Plain arithmetic from midnight UTC, so the clock texts expected below hold only where local time
// is UTC. For example, at(12, 0, 0.2, 1) is 1710460800 + 86400 + 43200 + 0.2, noon on Saturday.
double at(int h, int m, double s, int day = 0) {
  return kFriday + day * kDay + h * 3600.0 + m * 60.0 + s;
}

class ClockTest : public apptest::AppTest {
 protected:
  // The time must be in place before tick() runs, because the step reads the clock while it works.
  void tick_at(double t) {
    fake_now = t;
    v.tick();
  }
};

TEST_F(ClockTest, ShowsTimeDateCountAndRunTime) {
  v.count = 7;
  // The fraction .9 is cut, not rounded up to 09:05:08.
  tick_at(at(9, 5, 7.9));
  EXPECT_EQ(text_of(v.clock_lbl), "09:05:07");
  EXPECT_EQ(text_of(v.date_lbl), local_time_texts(at(9, 5, 7)).date);
  EXPECT_EQ(text_of(v.clicks_lbl), "7");

  // The half second matters: 61.9 seconds later it is 10:01:02.4, so subtracting whole clock
  // seconds would give 62. Subtracting first and cutting afterwards gives 61, hence "00:01:01"
  // below.
  const double start = at(10, 0, 0.5);
  fake_now = start;
  // With this value the run makes one click and no second one during the test, even though the
  // fake clock jumps ahead by 400000 seconds. That keeps the count at 1 in every check.
  v.v_s.set("100000");
  v.start_clicking();
  // The count still held 7 from above, so reaching 1 also shows that a start counts anew. Without
  // the wait, the first tick could run before the click is counted.
  ASSERT_TRUE(wait_until([&] { return v.count == 1; }));
  struct Case {
    double after;
    const char* text;
  };
  for (const Case& c : {Case{0.4, "00:00:00"}, Case{61.9, "00:01:01"}, Case{90000, "25:00:00"},
                        Case{360000.99, "100:00:00"}}) {
    tick_at(start + c.after);
    EXPECT_EQ(text_of(v.runtime_lbl), c.text) << c.after;
    EXPECT_EQ(text_of(v.clicks_lbl), "1");
  }
  v.stop_clicking();
  tick_at(start + 400000);  // no run: the last run time stays
  EXPECT_EQ(text_of(v.runtime_lbl), "100:00:00");
  EXPECT_EQ(text_of(v.clicks_lbl), "1");
}

// One action of a schedule script, and what must hold after it.
struct Step {
  // The kind decides which of the other fields are read; the rest keep their defaults and are
  // ignored.
  enum What { Tick, Stop, StartByHand, SwitchOn, SwitchOff, Target } what;
  double t = 0;            // Tick: the clock; StartByHand: the start time
  const char* text = "";   // Target: the schedule entry
  bool clicking = false;   // after a Tick
  // The minute text the latch must hold after a Tick, such as "12:00"; nullopt means that it must
  // be released.
  std::optional<std::string> latch;
};

Step tick(double t, bool clicking, std::optional<std::string> latch) {
  return {Step::Tick, t, "", clicking, std::move(latch)};
}
// The time 0 is only a filler: run_script leaves fake_now alone for these actions, so the clock
// stays where the last timed step put it.
Step act(Step::What what) { return {what, 0, "", false, std::nullopt}; }
Step by_hand(double t) { return {Step::StartByHand, t, "", false, std::nullopt}; }
Step target(const char* text) { return {Step::Target, 0, text, false, std::nullopt}; }

// Plays the steps in order on one window. Only a Tick checks anything, so the effect of a stop, a
// switch or a new entry shows at the next Tick. The trace counts steps from 0.
void run_script(Varnoll& v, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (s.what) {
      case Step::Tick:
        fake_now = s.t;
        v.tick();
        // Read straight after tick() with no waiting, so a scheduled start must have set the flag
        // by the time the step returns.
        EXPECT_EQ(v.clicking.load(), s.clicking);
        EXPECT_EQ(v.sched_fired_minute, s.latch);
        break;
      case Step::Stop: v.stop_clicking(); break;
      case Step::StartByHand:
        fake_now = s.t;
        v.start_clicking();
        break;
      case Step::SwitchOn: v.v_sched_on.set(true); break;
      case Step::SwitchOff: v.v_sched_on.set(false); break;
      case Step::Target: v.v_sched_time.set(s.text); break;
    }
  }
}

// Two of the scripts below fire at this time without any target step, and the first fires before
// its own, so the schedule entry must already hold 12:00 when a test begins.
const std::string noon = "12:00";

TEST_F(ClockTest, ScheduleFiresOnceInItsMinuteAndAgainNextDay) {
  v.v_s.set("100000");
  // The tick at 12:00:00.3 starts the run and latches "12:00". After the stop, neither switching
  // off and on nor writing the same entry again releases the latch, so the rest of that minute
  // stays quiet. The tick at 12:01:00 releases it, which lets noon of the next day fire.
  run_script(v, {
      act(Step::SwitchOn),
      tick(at(11, 59, 59.9), false, std::nullopt),
      tick(at(12, 0, 0.3), true, noon),
      act(Step::Stop),
      tick(at(12, 0, 20.5), false, noon),
      act(Step::SwitchOff),
      act(Step::SwitchOn),
      tick(at(12, 0, 30), false, noon),
      target("12:00"),
      tick(at(12, 0, 59.9), false, noon),
      tick(at(12, 1, 0), false, std::nullopt),
      tick(at(23, 59, 59), false, std::nullopt),
      tick(at(12, 0, 0.2, 1), true, noon),
  });
}

TEST_F(ClockTest, ARunByHandAcrossTheMinuteIsNoFire) {
  v.v_s.set("100000");
  // At 12:00:00.1 the run started by hand is still going, so the schedule neither starts nor
  // latches. Since the minute was not used up, the tick at 12:00:20.5, after the stop, still
  // fires.
  run_script(v, {
      act(Step::SwitchOn),
      by_hand(at(11, 59, 50)),
      tick(at(11, 59, 50.5), true, std::nullopt),
      tick(at(12, 0, 0.1), true, std::nullopt),
      act(Step::Stop),
      tick(at(12, 0, 20.5), true, noon),
  });
}

TEST_F(ClockTest, SettingTheClockBackReleasesTheLatch) {
  v.v_s.set("100000");
  // The latch belongs to the minute, not to the day: a tick at 11:59:30 shows another minute and
  // releases it, so noon can fire a second time on the same date.
  run_script(v, {
      act(Step::SwitchOn),
      tick(at(12, 0, 0), true, noon),
      act(Step::Stop),
      tick(at(11, 59, 30), false, std::nullopt),
      tick(at(12, 0, 0.4), true, noon),
  });
}

TEST_F(ClockTest, OnlyTheExactClockFormMatches) {
  v.v_s.set("100000");
  // All ticks fall within 09:05, so only the switch and the entry decide. A missing leading zero
  // or a point instead of the colon never matches, while blanks and tabs around the entry are
  // dropped; the latch then holds the bare "09:05".
  run_script(v, {
      tick(at(9, 5, 1), false, std::nullopt),  // switched off
      act(Step::SwitchOn),
      target("9:05"),
      tick(at(9, 5, 2), false, std::nullopt),
      target("09.05"),
      tick(at(9, 5, 3), false, std::nullopt),
      target("9:5"),
      tick(at(9, 5, 4), false, std::nullopt),
      target(" \t09:05 "),
      tick(at(9, 5, 5), true, std::string("09:05")),
  });
}

TEST_F(ClockTest, StatusLineFollowsTheScheduleSwitchWhileIdle) {
  // Far from the 09:00 used below, so the schedule waits and never starts a run here.
  v.v_sched_time.set("03:00");
  v.v_sched_on.set(true);
  tick_at(at(9, 0, 0));
  EXPECT_EQ(text_of(v.status_lbl), "Waiting for time ...");
  EXPECT_EQ(apptest::app().root->cget(v.status_lbl, "-fg"), GOLD);
  v.v_sched_on.set(false);
  tick_at(at(9, 0, 0.5));
  EXPECT_EQ(text_of(v.status_lbl), "Ready");
  EXPECT_EQ(apptest::app().root->cget(v.status_lbl, "-fg"), MUTED);

  v.v_s.set("100000");
  v.start_clicking();
  apptest::app().root->configure(v.status_lbl, {"-text", "marker"});
  tick_at(at(9, 0, 1));  // a run renders its own status; the clock leaves it alone
  EXPECT_EQ(text_of(v.status_lbl), "marker");
}

// A label set to the text it already shows would be redrawn for nothing: an idle step
// touches the clock once a second and the rest only when their text changes.
TEST_F(ClockTest, AnIdleStepSetsOnlyTheLabelsWhoseTextChanges) {
  v.count = 3;
  // Brings the labels up to date before the spies are attached, so that the spies see only what
  // later steps change.
  tick_at(at(9, 0, 0));
  tk::Root& root = *apptest::app().root;
  testsupport::ConfigureSpy clock(root, v.clock_lbl), date(root, v.date_lbl),
      clicks(root, v.clicks_lbl), status(root, v.status_lbl);
  auto calls = [&] {
    return clock.calls().size() + date.calls().size() + clicks.calls().size() +
           status.calls().size();
  };
  tick_at(at(9, 0, 0.5));
  EXPECT_EQ(calls(), 0u);
  tick_at(at(9, 0, 1));
  EXPECT_EQ(clock.calls().size(), 1u);
  EXPECT_EQ(text_of(v.clock_lbl), "09:00:01");
  // The sum over all four labels is 1 and the clock took that call, so the other three were not
  // touched.
  EXPECT_EQ(calls(), 1u);
  v.count = 4;
  // Still second 01, so the clock text is unchanged and the second call belongs to the click
  // count.
  tick_at(at(9, 0, 1.5));
  EXPECT_EQ(text_of(v.clicks_lbl), "4");
  EXPECT_EQ(calls(), 2u);
  v.v_sched_on.set(true);
  tick_at(at(9, 0, 1.9));
  EXPECT_EQ(text_of(v.status_lbl), "Waiting for time ...");
  EXPECT_EQ(status.calls().size(), 1u);
  v.v_sched_on.set(false);
}

TEST_F(ClockTest, AStepThatFailsPartWayStillDoesTheRest) {
  const std::string clock = v.clock_lbl;
  // A path with no widget behind it makes the clock label's update fail. The click count and the
  // status must be written all the same, and the real path is put back before the checks.
  v.clock_lbl = ".no_such_label";
  v.count = 31;
  apptest::app().root->configure(v.status_lbl, {"-text", "marker"});
  tick_at(at(8, 0, 0));
  v.clock_lbl = clock;
  EXPECT_EQ(text_of(v.clicks_lbl), "31");
  EXPECT_EQ(text_of(v.status_lbl), "Ready");
}

TEST_F(ClockTest, TheClockKeepsGoingAfterFailingSteps) {
  tick_at(at(8, 0, 0));  // makes sure a chain of steps is armed
  // From here on every step fails at its very first need, the time itself. tick() must keep the
  // exception to itself and still arm the next step.
  v.wall_clock = []() -> double { throw std::runtime_error("no clock"); };
  EXPECT_NO_THROW(v.tick());
  // Every armed step fails at least once.
  const auto until = std::chrono::steady_clock::now() + 1200ms;
  apptest::pump_until([&] { return std::chrono::steady_clock::now() > until; }, 2s);
  v.wall_clock = [] { return fake_now; };
  fake_now = at(8, 30, 0);
  v.count = 4242;
  // No tick() is called here: only a step armed during the failures can write 4242, so the label
  // proves that the chain survived.
  EXPECT_TRUE(apptest::pump_until([&] { return text_of(v.clicks_lbl) == "4242"; }, 3s));
  EXPECT_EQ(text_of(v.clock_lbl), "08:30:00");
}

}  // namespace
