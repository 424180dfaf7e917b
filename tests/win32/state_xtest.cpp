// The cursor position and key state as the server sees them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/xvfb.h"
#include "win32/win32.h"
#include "xdotool.h"

namespace {

using win32_tests::xdotool;

class State : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::ensure_display(); }
};

POINT cursor() {
  POINT p{-1, -1};
  EXPECT_TRUE(GetCursorPos(&p));
  return p;
}

bool down(int vk) {
  SHORT state = GetAsyncKeyState(vk);
  EXPECT_EQ(state & 0x7FFF, 0) << "only bit 15 is ever set";
  return (state & 0x8000) != 0;
}

struct PositionCase {
  int x, y;
  LONG want_x, want_y;
};

// The test server's screen is 1280 x 1024. X keeps the pointer on it, so positions off the
// screen end on its edge (on Windows they could be on another monitor).
constexpr PositionCase POSITION_CASES[] = {
    {0, 0, 0, 0},
    {640, 512, 640, 512},
    {1279, 1023, 1279, 1023},
    {-40, 5000, 0, 1023},
    {65636, 65586, 1279, 1023},  // beyond 16 bits: must not wrap round to (100, 50)
};

TEST_F(State, CursorPositionFollowsSetCursorPos) {
  for (const PositionCase& c : POSITION_CASES) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_TRUE(SetCursorPos(c.x, c.y));
    POINT p = cursor();
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.y, c.want_y);
  }
}

TEST_F(State, CursorPositionSeesAnotherProcessMoveThePointer) {
  xdotool({"mousemove", "321", "123"});
  POINT p = cursor();
  EXPECT_EQ(p.x, 321);
  EXPECT_EQ(p.y, 123);
  EXPECT_FALSE(GetCursorPos(nullptr));
}

struct HeldCase {
  const char* key;  // xdotool's name
  std::vector<int> held;
  std::vector<int> not_held;
};

// xdotool presses the modifier map's first key with any modifier (Control_L with Control_R),
// so the other side is checked with the layer's own keys below.
const HeldCase HELD_CASES[] = {
    {"a", {'A'}, {'B', 0xA0}},
    {"F6", {0x75}, {0x76, 0x74}},
    {"Shift_L", {0x10, 0xA0}, {0xA1, 0x11}},
    {"Control_R", {0x11, 0xA3}, {0x10}},
    {"Alt_L", {0x12, 0xA4}, {0xA5}},
    {"KP_1", {0x61}, {'1', 0x23}},
    {"KP_Enter", {0x0D}, {}},
    {"Super_R", {0x5C}, {}},
};

void expect_held(const HeldCase& c) {
  for (int vk : c.held) EXPECT_TRUE(down(vk)) << vk;
  for (int vk : c.not_held) EXPECT_FALSE(down(vk)) << vk;
}

TEST_F(State, KeyStateSeesAKeyHeldByAnotherProcess) {
  for (const HeldCase& c : HELD_CASES) {
    SCOPED_TRACE(c.key);
    xdotool({"keydown", c.key});
    expect_held(c);
    xdotool({"keyup", c.key});
    for (int vk : c.held) EXPECT_FALSE(down(vk)) << vk;
  }
}

// A thread's first call finds a key that was down before it asked, and its later calls
// follow what another process does with it without asking the server again.
TEST_F(State, KeyStateOfANewThreadAndAfterwards) {
  xdotool({"keydown", "F4"});
  std::thread([] {
    EXPECT_TRUE(down(0x73));
    xdotool({"keyup", "F4"});
    EXPECT_FALSE(down(0x73));
    xdotool({"keydown", "F4"});
    EXPECT_TRUE(down(0x73));
    xdotool({"keyup", "F4"});
    EXPECT_FALSE(down(0x73));
  }).join();
}

struct OwnCase {
  BYTE vk;
  HeldCase want;
};

const OwnCase OWN_CASES[] = {
    {0x77, {"F8", {0x77}, {0x76}}},
    {0xA3, {"right Ctrl", {0x11, 0xA3}, {0xA2}}},
    {0xA5, {"right Alt", {0x12, 0xA5}, {0xA4}}},
    {0x5C, {"right Windows key", {0x5C}, {0x5B}}},
    {0x10, {"Shift", {0x10, 0xA0}, {0xA1}}},
};

TEST_F(State, KeyStateSeesTheLayersOwnKeys) {
  for (const OwnCase& c : OWN_CASES) {
    SCOPED_TRACE(c.want.key);
    keybd_event(c.vk, 0, 0, 0);
    expect_held(c.want);
    keybd_event(c.vk, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_FALSE(down(c.vk));
  }
}

// F14 has no keycode on the test server until the layer binds a free one for it; a connection
// opened before that must learn of the new mapping.
TEST_F(State, KeyStateFollowsAChangedKeymap) {
  EXPECT_FALSE(down(0x7D));
  std::thread([] { keybd_event(0x7D, 0, 0, 0); }).join();
  EXPECT_TRUE(down(0x7D));
  std::thread([] { keybd_event(0x7D, 0, KEYEVENTF_KEYUP, 0); }).join();
  EXPECT_FALSE(down(0x7D));
}

TEST_F(State, KeyStateOfTheMouseButtons) {
  xdotool({"mousedown", "3"});
  EXPECT_TRUE(down(0x02));   // VK_RBUTTON
  EXPECT_FALSE(down(0x01));  // VK_LBUTTON
  xdotool({"mouseup", "3"});
  EXPECT_FALSE(down(0x02));
  EXPECT_FALSE(down(0x100)) << "not a virtual key";
}

}  // namespace
