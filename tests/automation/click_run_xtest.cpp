// Click runs of the application object, counted where they land: in the probe window.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <limits>

#include "app.h"
#include "automation/input.h"
#include "core/tables.h"

namespace {

using apptest::kProbeX;
using apptest::kProbeY;
using apptest::wait_until;
using namespace std::chrono_literals;

// Counts clicks by what reaches the probe window as well as by the worker's own `count`, so a
// click that was counted but never sent, or sent twice, makes a test fail.
class ClickRunTest : public apptest::AppTest {
 protected:
  std::size_t presses(std::chrono::milliseconds settle = 100ms) {
    // No run sends this many events, so the wait is not cut short at an expected number and a late
    // surplus click is counted too.
    probe.wait_for(std::numeric_limits<std::size_t>::max(), settle);
    auto events = probe.events();
    // One click arrives as a press and a release; only the press counts.
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [](auto& e) { return e.type == ButtonPress; }));
  }
};

TEST_F(ClickRunTest, LimitGivesExactlyThatManyClicksAndAtLeastOne) {
  struct Case {
    const char* limit;
    long long clicks;
  };
  // The first click comes whatever the limit says, so "0", "-5" and unreadable texts still give
  // one. "2,5" is unreadable here because a limit takes no decimal comma, while "2.9" is cut to 2.
  const Case cases[] = {{"3", 3},  {"0", 1},   {"-5", 1},   {"abc", 1}, {"2,5", 1},
                        {"", 1},   {"2.9", 2}, {"1e1", 10}, {"1", 1}};
  v.v_s.set("0");
  v.v_ms.set("1");
  v.v_limit_on.set(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("limit \"") + c.limit + "\"");
    probe.clear();
    v.v_limit_n.set(c.limit);
    v.start_clicking();
    // The worker clears `clicking` itself at its limit. The next round depends on that, because a
    // start during a run is ignored.
    ASSERT_TRUE(wait_until([&] { return !v.clicking; }));
    EXPECT_EQ(v.count, c.clicks);
    EXPECT_EQ(presses(), static_cast<std::size_t>(c.clicks));
  }
}

TEST_F(ClickRunTest, WithoutLimitTheRunGoesOnUntilStopped) {
  v.v_s.set("0");
  v.v_ms.set("1");
  // The limit switch stays off from SetUp, so passing 1 click on the way to 5 shows that the
  // number alone stops nothing.
  v.v_limit_n.set("1");
  v.start_clicking();
  ASSERT_TRUE(wait_until([&] { return v.count >= 5; }));
  EXPECT_TRUE(v.clicking);
  v.stop_clicking();
  EXPECT_FALSE(v.clicking);
}

TEST_F(ClickRunTest, ButtonAndPositionComeFromTheSettings) {
  // This is (740, 160), inside the probe, so clicks that fall back to the cursor are seen there as
  // well.
  const int cx = kProbeX + 40, cy = kProbeY + 60;  // where the cursor waits
  struct Case {
    const char *button, *pos, *x, *y;
    unsigned x_button;
    int at_x, at_y;
  };
  // Only the exact text "right" gives X button 3; "Right" and the empty text click left. One
  // unreadable coordinate drops both: "12,5" with "380" clicks at the cursor, not at y 380.
  const Case cases[] = {
      {"left", "fix", "1000.7", "380.2", 1, 1000, 380},
      {"right", "fix", "1001", "381", 3, 1001, 381},
      {"Right", "fix", "1002", "382", 1, 1002, 382},
      {"", "fix", "1003", "383", 1, 1003, 383},
      {"left", "fix", "12,5", "380", 1, cx, cy},
      {"left", "fix", "", "380", 1, cx, cy},
      {"right", "cur", "1000", "380", 3, cx, cy},
  };
  v.v_limit_on.set(true);
  v.v_limit_n.set("1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.pos + " " + c.x + " " + c.y);
    // A fixed-position round leaves the pointer at its target, so it is put back for the rounds
    // that click at the cursor.
    SetCursorPos(cx, cy);
    probe.clear();
    v.v_button.set(c.button);
    v.v_pos.set(c.pos);
    v.v_x.set(c.x);
    v.v_y.set(c.y);
    v.start_clicking();
    ASSERT_TRUE(wait_until([&] { return !v.clicking; }));
    auto events = probe.wait_for(2);
    // Must be an ASSERT: the lines below index into the vector.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, ButtonPress);
    EXPECT_EQ(events[0].detail, c.x_button);
    EXPECT_EQ(events[0].x_root, c.at_x);
    EXPECT_EQ(events[0].y_root, c.at_y);
  }
}

// 0.5 min + 1.5 s - 500 ms is 30 + 1.5 - 0.5 = 31 s. With nothing readable left the sum is 0 and
// the floor of 1 ms applies.
TEST_F(ClickRunTest, IntervalReadsTheFourFields) {
  v.v_h.set("0");
  v.v_m.set("0,5");
  v.v_s.set("1,5");
  v.v_ms.set("-500");
  EXPECT_DOUBLE_EQ(v.interval_seconds(), 31.0);
  v.v_m.set("abc");
  v.v_s.set("");
  v.v_ms.set("0");
  EXPECT_DOUBLE_EQ(v.interval_seconds(), 0.001);
}

TEST_F(ClickRunTest, AWaitEndsAtTheNextSliceAfterTheStop) {
  // With an infinite interval only the look at the flag between slices can end the wait.
  ClickSnapshot snapshot;
  snapshot.interval = std::numeric_limits<double>::infinity();
  snapshot.fixed = POINT{kProbeX + 250, kProbeY + 250};
  // The loop is called directly rather than through start_clicking, so the current run number, the
  // count and the flag are set by hand before the worker starts.
  snapshot.run = v.click_run.load();
  v.count = 0;
  v.clicking = true;
  // The lambda holds `snapshot` by reference. The future is declared after it and so destroyed
  // first, and its destructor waits for the loop to return.
  auto worker = std::async(std::launch::async, [&] { v.click_loop(snapshot); });
  ASSERT_TRUE(wait_until([&] { return v.count == 1; }));
  EXPECT_EQ(worker.wait_for(100ms), std::future_status::timeout);  // still waiting
  v.clicking = false;
  ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(v.count, 1);
  EXPECT_EQ(presses(), 1u);
}

TEST_F(ClickRunTest, StopAndImmediateStartLeaveTheNewRunAlone) {
  // The old run would click again after 150 ms and then reach its limit of 2, clearing
  // `clicking`; the new one waits 10 s after its first click.
  v.v_s.set("0");
  v.v_ms.set("150");
  v.v_limit_on.set(true);
  v.v_limit_n.set("2");
  v.start_clicking();
  ASSERT_TRUE(wait_until([&] { return v.count == 1; }));
  // The new settings are written while the old run is still waiting; it keeps the interval and
  // limit it started with.
  v.v_s.set("10");
  v.v_ms.set("0");
  v.v_limit_on.set(false);
  v.stop_clicking();
  v.start_clicking();
  ASSERT_TRUE(wait_until([&] { return v.count == 1; }));
  // Well past the 150 ms after which the old run would have clicked, and far short of the new
  // run's 10 s.
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(v.clicking);
  EXPECT_EQ(v.count, 1);
  // One press from each run.
  EXPECT_EQ(presses(), 2u);
}

TEST_F(ClickRunTest, StartDuringARunChangesNothing) {
  apptest::fake_now = 1000.0;
  v.start_clicking();
  ASSERT_TRUE(wait_until([&] { return v.count == 1; }));
  const auto run = v.click_run.load();
  // Any refresh of the status line would overwrite this text, so finding it again shows that the
  // second start left the line alone.
  apptest::app().root->configure(v.status_lbl, {"-text", "marker"});
  apptest::fake_now = 2000.0;
  v.start_clicking();
  EXPECT_EQ(v.click_run.load(), run);  // no second worker
  EXPECT_EQ(v.start_time, 1000.0);
  EXPECT_EQ(v.count, 1);
  EXPECT_EQ(apptest::text_of(v.status_lbl), "marker");
}

TEST_F(ClickRunTest, ToggleStartsAndStops) {
  v.toggle();
  EXPECT_TRUE(v.clicking);
  // No event loop runs in between, so toggle has to write the status before it returns.
  EXPECT_EQ(apptest::text_of(v.status_lbl), v.L("run"));
  v.toggle();
  EXPECT_FALSE(v.clicking);
  EXPECT_EQ(apptest::text_of(v.status_lbl), v.L("idle"));
}

TEST_F(ClickRunTest, StatusLineFollowsRunAndSchedule) {
  struct Case {
    bool clicking, sched_on;
    const char* key;
    std::string_view colour;
  };
  // A run takes precedence over the schedule: with both on, the line says "run".
  const Case cases[] = {{true, false, "run", GL},
                        {true, true, "run", GL},
                        {false, true, "wait", GOLD},
                        {false, false, "idle", MUTED}};
  for (const char* lang : {"en", "de"}) {
    v.lang = lang;
    for (const Case& c : cases) {
      v.clicking = c.clicking;  // no worker: only the status line looks at it here
      v.v_sched_on.set(c.sched_on);
      v.refresh_status();
      EXPECT_EQ(apptest::text_of(v.status_lbl), v.L(c.key)) << lang << " " << c.key;
      EXPECT_EQ(apptest::app().root->cget(v.status_lbl, "-fg"), c.colour) << c.key;
    }
  }
  v.clicking = false;
}

TEST_F(ClickRunTest, StopWithoutARunRefreshesTheStatus) {
  apptest::app().root->configure(v.status_lbl, {"-text", "marker"});
  v.stop_clicking();
  EXPECT_FALSE(v.clicking);
  // Spelled out instead of looked up with L, which also pins the English text; SetUp chose the
  // language.
  EXPECT_EQ(apptest::text_of(v.status_lbl), "Ready");
}

}  // namespace
