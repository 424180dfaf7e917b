// The flags that the input layer hands to the system for each button change and key.
#include <gtest/gtest.h>

#include "automation/input.h"

namespace {

TEST(MouseFlag, OnlyTheSixExactPairs) {
  EXPECT_EQ(mouse_flag("down", "L"), 2u);
  EXPECT_EQ(mouse_flag("up", "L"), 4u);
  EXPECT_EQ(mouse_flag("down", "R"), 8u);
  EXPECT_EQ(mouse_flag("up", "R"), 16u);
  EXPECT_EQ(mouse_flag("down", "M"), 32u);
  EXPECT_EQ(mouse_flag("up", "M"), 64u);
  for (auto [kind, button] : {std::pair{"down", "l"}, {"down", ""}, {"click", "L"},
                              {"move", ""}, {"Down", "L"}, {"up", "X"}, {"down ", "L"}})
    EXPECT_EQ(mouse_flag(kind, button), 0u) << kind << "/" << button;
}

TEST(KeyFlags, ReleaseAndExtendedKeys) {
  struct Case {
    long long vk;
    bool down;
    DWORD flags;
  };
  const Case cases[] = {
      {37, true, 1},  {37, false, 3},  {65, true, 0},   {65, false, 2},
      {163, true, 1}, {162, true, 0},  {165, false, 3}, {144, true, 1},
      {13, true, 0},
      // Membership uses the whole code, although only its low byte reaches the system.
      {37 + 256, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(key_flags(c.vk, c.down), c.flags) << c.vk << (c.down ? " down" : " up");
}

}  // namespace
