// Keeping the recorder's own clicks out of a macro, whichever of the hook and the window
// sees a click first.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "recorder/own_clicks.h"

namespace {

constexpr unsigned LEFT = 1u << 1, RIGHT = 1u << 3;
constexpr std::uint32_t WINDOWS_LAG = 600000;

HookButton hook(bool press, std::uint32_t time, long x = 10, long y = 20, int button = 1) {
  return {press, button, time, x, y};
}
// As X11 reports it: the server's stamp and point, the left button primary.
WindowButton x11(bool press, std::uint32_t time, long x = 10, long y = 20,
                 unsigned buttons = LEFT) {
  return {press, buttons, time, 0, x, y, 0};
}
// As Windows reports it: a later tick count, the point converted from a scaled monitor.
WindowButton windows(bool press, std::uint32_t time, long x = 10, long y = 20, long slack = 0) {
  return {press, LEFT, time, WINDOWS_LAG, x, y, slack};
}

std::optional<double> t_of(const std::optional<OwnClicks::Recorded>& r) {
  return r ? std::optional<double>(r->t) : std::nullopt;
}

// One click on a button as the hook and the window see it, in either order; or an event
// that must not be taken for it.
TEST(OwnClicks, TheSameEventIsLeftOutInEitherOrder) {
  struct Case {
    std::string what;
    HookButton hook;
    WindowButton window;
    bool same;
  };
  const Case cases[] = {
      {"the server's stamp (X11)", hook(true, 5000), x11(true, 5000), true},
      {"another stamp (X11)", hook(true, 5000), x11(true, 5001), false},
      {"the window's tick count later (Windows)", hook(false, 5000), windows(false, 5031), true},
      {"as late as allowed", hook(true, 5000), windows(true, 5000 + WINDOWS_LAG), true},
      {"too late", hook(true, 5000), windows(true, 5001 + WINDOWS_LAG), false},
      {"the clock wrapped between", hook(true, 0xFFFFFFF0u), windows(true, 0x10), true},
      {"the hook's event after the window's", hook(true, 5001), windows(true, 5000), false},
      {"a press and a release", hook(true, 5000), x11(false, 5000), false},
      {"elsewhere", hook(true, 5000, 10, 20), x11(true, 5000, 11, 20), false},
      {"elsewhere below", hook(true, 5000, 10, 20), x11(true, 5000, 10, 19), false},
      {"rounded on a scaled monitor", hook(true, 5000, 100, 200),
       windows(true, 5010, 102, 198, 2), true},
      {"beyond the rounding", hook(true, 5000, 100, 200), windows(true, 5010, 103, 200, 2),
       false},
      {"buttons swapped: the right one is primary", hook(true, 5000, 10, 20, 3),
       x11(true, 5000, 10, 20, RIGHT), true},
      {"buttons swapped: the left one is not", hook(true, 5000, 10, 20, 1),
       x11(true, 5000, 10, 20, RIGHT), false},
      {"a right click, not swapped", hook(true, 5000, 10, 20, 3), x11(true, 5000), false},
      {"either of two", hook(true, 5000, 10, 20, 3), x11(true, 5000, 10, 20, LEFT | RIGHT),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnClicks hook_first;
    EXPECT_TRUE(hook_first.hook_records(c.hook, 1.5));
    const std::optional<OwnClicks::Recorded> found = hook_first.window_saw(c.window);
    EXPECT_EQ(t_of(found), c.same ? std::optional<double>(1.5) : std::nullopt);
    if (found) {
      EXPECT_EQ(found->event.button, c.hook.button);
      EXPECT_EQ(found->event.x, c.hook.x);  // the hook's point, which the macro holds
      EXPECT_EQ(found->event.y, c.hook.y);
    }

    OwnClicks window_first;
    EXPECT_EQ(t_of(window_first.window_saw(c.window)), std::nullopt);
    EXPECT_EQ(window_first.hook_records(c.hook, 1.5), !c.same);
  }
}

// However many other clicks the hook records between its and the window's sight of a click
// (after it: the window stalled; before it: the hook behind), the click is still found, and
// none of the others is taken for it.
TEST(OwnClicks, AnyNumberOfOtherClicksMayComeBetween) {
  for (bool hook_first : {true, false}) {
    SCOPED_TRACE(hook_first ? "hook first" : "window first");
    OwnClicks own;
    const HookButton stop_press = hook(true, 1000, 300, 400);
    if (hook_first)
      EXPECT_TRUE(own.hook_records(stop_press, 1.0));
    else
      EXPECT_EQ(t_of(own.window_saw(x11(true, 1000, 300, 400))), std::nullopt);
    const std::uint32_t from = hook_first ? 1001 : 1;
    for (std::uint32_t i = 0; i < 400; ++i) {
      EXPECT_TRUE(own.hook_records(hook(true, from + 2 * i, 50, 60), 1.0 + i));
      EXPECT_TRUE(own.hook_records(hook(false, from + 2 * i + 1, 50, 60), 1.0 + i));
    }
    if (hook_first)
      EXPECT_EQ(t_of(own.window_saw(x11(true, 1000, 300, 400))), 1.0);
    else
      EXPECT_FALSE(own.hook_records(stop_press, 1.0));
  }
}

TEST(OwnClicks, EachEventIsMatchedOnceAndTheNewestFirst) {
  OwnClicks own;
  // Two clicks at one place before the window caught up (Windows): each of its sightings
  // takes the newest recorded one left.
  EXPECT_TRUE(own.hook_records(hook(true, 100), 0.1));
  EXPECT_TRUE(own.hook_records(hook(false, 150), 0.15));
  EXPECT_TRUE(own.hook_records(hook(true, 200), 0.2));
  EXPECT_EQ(t_of(own.window_saw(windows(true, 210))), 0.2);
  EXPECT_EQ(t_of(own.window_saw(windows(true, 220))), 0.1);
  EXPECT_EQ(t_of(own.window_saw(windows(true, 230))), std::nullopt);  // marked now
  EXPECT_FALSE(own.hook_records(hook(true, 230), 0.3));
  EXPECT_TRUE(own.hook_records(hook(true, 230), 0.3));  // a mark is used up

  // A new recording forgets both sides.
  EXPECT_EQ(t_of(own.window_saw(x11(true, 90000, 30, 40))), std::nullopt);
  EXPECT_TRUE(own.hook_records(hook(true, 90000, 50, 60), 0.6));
  own.clear();
  EXPECT_TRUE(own.hook_records(hook(true, 90000, 30, 40), 0.5));
  EXPECT_EQ(t_of(own.window_saw(x11(true, 90000, 50, 60))), std::nullopt);
}

}  // namespace
