// Keeping the recorder's own clicks out of a macro, whichever of the hook and the window
// sees a click first.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "recorder/own_clicks.h"

namespace {

ButtonStamp press(std::uint32_t time, long x = 10, long y = 20) { return {true, time, x, y}; }
ButtonStamp release(std::uint32_t time, long x = 10, long y = 20) {
  return {false, time, x, y};
}

// One click on a button as the hook and the window see it, in either order and with the
// window's stamp lagging as it does on Windows; or an event that must not be taken for it.
TEST(OwnClicks, TheSameEventIsLeftOutInEitherOrder) {
  struct Case {
    std::string what;
    ButtonStamp hook, window;
    bool same;
  };
  const Case cases[] = {
      {"same stamp (X11)", press(5000), press(5000), true},
      {"the window's stamp later (Windows)", release(5000), release(5031), true},
      {"as late as allowed", press(5000), press(5000 + OwnClicks::LAG_MS), true},
      {"the clock wrapped between", press(0xFFFFFFF0u), press(0x10), true},
      {"too late", press(5000), press(5001 + OwnClicks::LAG_MS), false},
      {"the hook's event after the window's", press(5001), press(5000), false},
      {"a press and a release", press(5000), release(5000), false},
      {"elsewhere", press(5000, 10, 20), press(5000, 11, 20), false},
      {"elsewhere below", press(5000, 10, 20), press(5000, 10, 19), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnClicks hook_first;
    EXPECT_TRUE(hook_first.hook_records(c.hook, 1.5));
    EXPECT_EQ(hook_first.window_saw(c.window), c.same ? std::optional<double>(1.5) : std::nullopt);

    OwnClicks window_first;
    EXPECT_EQ(window_first.window_saw(c.window), std::nullopt);
    EXPECT_EQ(window_first.hook_records(c.hook, 1.5), !c.same);
  }
}

TEST(OwnClicks, EachEventIsMatchedOnceAndTheNewestFirst) {
  OwnClicks own;
  // Two clicks at one place before the window caught up (Windows): each of its sightings
  // takes the newest recorded one left.
  EXPECT_TRUE(own.hook_records(press(100), 0.1));
  EXPECT_TRUE(own.hook_records(release(150), 0.15));
  EXPECT_TRUE(own.hook_records(press(200), 0.2));
  EXPECT_EQ(own.window_saw(press(210)), 0.2);
  EXPECT_EQ(own.window_saw(press(220)), 0.1);
  EXPECT_EQ(own.window_saw(press(230)), std::nullopt);  // marked now, for a hook to come
  EXPECT_FALSE(own.hook_records(press(230), 0.3));
  EXPECT_TRUE(own.hook_records(press(230), 0.3));  // a mark is used up

  // A mark the hook never met (a release after the stop) excludes nothing later.
  EXPECT_EQ(own.window_saw(release(50000, 70, 80)), std::nullopt);
  EXPECT_TRUE(own.hook_records(release(50001, 70, 80), 0.4));

  // A new recording forgets both sides.
  EXPECT_EQ(own.window_saw(press(90000, 30, 40)), std::nullopt);
  EXPECT_TRUE(own.hook_records(press(90000, 50, 60), 0.6));
  own.clear();
  EXPECT_TRUE(own.hook_records(press(90000, 30, 40), 0.5));
  EXPECT_EQ(own.window_saw(press(90010, 50, 60)), std::nullopt);
}

}  // namespace
