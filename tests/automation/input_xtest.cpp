// The four input functions against the real X server: what a window receives, where the
// pointer goes, and what reaches the server at all.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <X11/keysym.h>

#include "app.h"
#include "automation/input.h"
#include "support/probe_expect.h"
#include "support/program.h"
#include "support/record_observer.h"
#include "support/xvfb.h"

namespace {

using apptest::kProbeX;
using apptest::kProbeY;
using testsupport::expect_button;
using testsupport::ProbeEvent;
using testsupport::RecordObserver;

// Sends clicks, mouse events and keys through the input functions and checks them from up to three
// sides: the events the probe window receives, the cursor position read back, and the device
// events a RecordObserver sees across the server. The probe belongs to the shared application and
// outlives each test, so SetUp empties it first. Tests that move the pointer in preparation do so
// before they attach an observer, which keeps that motion out of its records.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { probe.clear(); }
  testsupport::ProbeWindow& probe = *apptest::app().probe;
};

void expect_at(POINT p, int x, int y) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
}

TEST_F(InputTest, ClickAtAFixedPositionMovesThereFirst) {
  struct Case {
    bool right;
    unsigned button;
    int x, y;
  };
  for (const Case& c : {Case{false, 1, kProbeX + 200, kProbeY + 200},
                        Case{true, 3, kProbeX + 320, kProbeY + 90}}) {
    // Starts away from the target, so a click that did not move first would arrive at the wrong
    // place.
    SetCursorPos(kProbeX + 10, kProbeY + 10);
    probe.clear();
    do_click(c.right, POINT{c.x, c.y});
    std::vector<ProbeEvent> events = probe.wait_for(2);
    // An assertion rather than an expectation, because the lines below index both events.
    ASSERT_EQ(events.size(), 2u) << (c.right ? "right" : "left");
    expect_button(events[0], ButtonPress, c.button, c.x, c.y);
    expect_button(events[1], ButtonRelease, c.button, c.x, c.y);
    expect_at(get_cursor_pos(), c.x, c.y);
  }
}

TEST_F(InputTest, ClickWithoutPositionLandsAtTheCursorAndNeverMoves) {
  const int x = kProbeX + 300, y = kProbeY + 300;
  SetCursorPos(x, y);
  probe.clear();
  // Attached only after the pointer is in place; the preparing move would otherwise spoil the
  // count of zero motions.
  RecordObserver observer;
  do_click();
  do_click(true);
  std::vector<ProbeEvent> events = probe.wait_for(4);
  ASSERT_EQ(events.size(), 4u);
  expect_button(events[0], ButtonPress, 1, x, y);
  expect_button(events[1], ButtonRelease, 1, x, y);
  expect_button(events[2], ButtonPress, 3, x, y);
  expect_button(events[3], ButtonRelease, 3, x, y);
  // Once the observer has all four button changes, any motion sent between them has been recorded
  // too, so the zero below is not just an early look.
  ASSERT_TRUE(observer.wait_until([](auto& e) { return e.size() >= 4; }));
  EXPECT_EQ(observer.count(MotionNotify), 0u);
  expect_at(get_cursor_pos(), x, y);
}

TEST_F(InputTest, ClickAtTheOriginIsAFixedPositionToo) {
  // A window of the test's own covers the corner and receives the click there.
  testsupport::ProbeWindow corner(0, 0, 40, 40);
  SetCursorPos(kProbeX + 100, kProbeY + 100);
  // The point 0, 0 must not be taken for "no position". If it were, the click would land at the
  // cursor, set away from the corner above, and this window would get nothing.
  do_click(false, POINT{0, 0});
  std::vector<ProbeEvent> events = corner.wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  expect_button(events[0], ButtonPress, 1, 0, 0);
  expect_button(events[1], ButtonRelease, 1, 0, 0);
  expect_at(get_cursor_pos(), 0, 0);
}

TEST_F(InputTest, CursorPositionIsWhereAnotherProgramPutIt) {
  testsupport::run("xdotool mousemove 123 456");
  expect_at(get_cursor_pos(), 123, 456);
}

// An unknown kind or button still moves the pointer but changes no button: "down" with "l" ends at
// bx + 7 and sends no press. Numbers are cut toward zero, 810.9 to 810, and texts may carry blanks
// or a plus sign. The cases run in order, and each press is followed later by the release of the
// same button, so none stays held at the end.
TEST_F(InputTest, ReplayedMouseEventsMoveAndChangeOnlyKnownButtons) {
  struct Case {
    const char* kind;
    const char* button;
    Coord x, y;
    int at_x, at_y;
    int type;  // 0: no button change may arrive
    unsigned x_button;
  };
  const int bx = kProbeX + 100, by = kProbeY + 100;
  const Case cases[] = {
      {"move", "", bx, by, bx, by, 0, 0},
      {"down", "R", bx + 5, by + 5, bx + 5, by + 5, ButtonPress, 3},
      {"up", "R", bx + 6, by + 6, bx + 6, by + 6, ButtonRelease, 3},
      {"down", "l", bx + 7, by, bx + 7, by, 0, 0},
      {"down", "", bx + 8, by, bx + 8, by, 0, 0},
      {"click", "L", bx + 9, by, bx + 9, by, 0, 0},
      {"down", "M", bx + 10, by + 10, bx + 10, by + 10, ButtonPress, 2},
      {"up", "M", 810.9, 196.9, 810, 196, ButtonRelease, 2},
      {"down", "L", Coord(" 850 "), Coord("+250"), 850, 250, ButtonPress, 1},
      {"up", "L", 851.99, 250.5, 851, 250, ButtonRelease, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + "/" + c.button);
    probe.clear();
    // The result tells whether the position could be read, not whether the button was known, so it
    // is true for "click" as well.
    EXPECT_TRUE(send_mouse(c.kind, c.button, c.x, c.y));
    expect_at(get_cursor_pos(), c.at_x, c.at_y);
    std::vector<ProbeEvent> events =
        probe.wait_for(c.type ? 1 : 0, std::chrono::milliseconds(c.type ? 3000 : 50));
    if (c.type) {
      ASSERT_EQ(events.size(), 1u);
      expect_button(events[0], c.type, c.x_button, c.at_x, c.at_y);
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
}

TEST_F(InputTest, ReplayedPositionsOffTheScreenEndOnItsEdge) {
  // X has no negative root coordinates: a position left of or above the screen, a monitor
  // there on Windows, puts the pointer on the edge. The cut toward zero still comes first.
  EXPECT_TRUE(send_mouse("move", "", 10.9, -3.9));
  // -3.9 is cut to -3, and the server then holds the pointer at 0.
  expect_at(get_cursor_pos(), 10, 0);
  // Truth values count as the numbers 1 and 0.
  EXPECT_TRUE(send_mouse("move", "", true, false));
  expect_at(get_cursor_pos(), 1, 0);
}

TEST_F(InputTest, UnreadablePositionsSendNothingAtAll) {
  const int x = kProbeX + 50, y = kProbeY + 50;
  SetCursorPos(x, y);
  RecordObserver observer;
  struct Case {
    Coord x, y;
  };
  // One bad axis is enough to refuse the event: in the second case 400 is fine, but the empty text
  // stops the move as well. 3'000'000'000 is refused because it lies above 2147483647, the largest
  // 32-bit value.
  const Case cases[] = {
      {Coord("12.5"), 300},
      {400, Coord("")},
      {Coord::unreadable(), 300},
      {400, Coord::unreadable()},
      {std::numeric_limits<double>::infinity(), 300},
      {400, std::numeric_limits<double>::quiet_NaN()},
      {3'000'000'000LL, 300},
      {Coord("abc"), Coord("def")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(send_mouse("down", "L", c.x, c.y));
    EXPECT_FALSE(send_mouse("move", "", c.x, c.y));
  }
  // A marker move: once it has arrived, everything sent before it has arrived too.
  SetCursorPos(x + 1, y + 1);
  // Waits for the marker's own x position rather than for any motion, so a stray move from a
  // refused call cannot end the wait early.
  ASSERT_TRUE(observer.wait_until([&](auto& events) {
    for (auto& e : events)
      if (e.type == MotionNotify && e.root_x == x + 1) return true;
    return false;
  }));
  std::vector<testsupport::DeviceRecord> events = observer.events();
  // Sixteen refused calls and one marker must leave exactly one record.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, MotionNotify);
  EXPECT_TRUE(probe.wait_for(1, std::chrono::milliseconds(50)).empty());
}

TEST_F(InputTest, KeysReachTheFocusedWindow) {
  // Key events go to the window with the focus, so the probe needs it before the first key is
  // sent.
  probe.focus();
  probe.clear();
  send_key(65, true);
  send_key(65, false);
  send_key(37, true);  // an extended key: the flag means nothing on X, the key arrives
  send_key(37, false);
  // 65 + 256 is 321, whose low byte is 65 again.
  send_key(65 + 256, true);  // only the low byte counts: the A key again
  send_key(65 + 256, false);
  std::vector<ProbeEvent> events = probe.wait_for(6);
  ASSERT_EQ(events.size(), 6u);
  // No Shift is held, so code 65 arrives as the small letter.
  const std::pair<int, KeySym> expected[] = {
      {KeyPress, XK_a},       {KeyRelease, XK_a}, {KeyPress, XK_Left},
      {KeyRelease, XK_Left},  {KeyPress, XK_a},   {KeyRelease, XK_a},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(events[i].type, expected[i].first) << i;
    EXPECT_EQ(events[i].keysym, expected[i].second) << i;
  }
}

}  // namespace
