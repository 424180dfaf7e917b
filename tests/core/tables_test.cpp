/*
 * Pins the constants and lookups of core/tables.h by value, so a reordered, shifted or edited
 * entry fails here.
 */
#include <gtest/gtest.h>

#include "gcc_false_alarms.h"
#include "core/tables.h"

TEST(Tables, FkeysAreF1ToF12InOrder) {
  ASSERT_EQ(FKEYS.size(), 12u);
  for (std::size_t i = 0; i < FKEYS.size(); ++i) {
    // GCC 12 -O3 takes this for an overlapping copy (gcc_false_alarms.h).
    VARNOLL_RESTRICT_ALARM_OFF
    EXPECT_EQ(FKEYS[i].first, "F" + std::to_string(i + 1));
    // The codes run without gaps: index 5 is F6, 112 + 5 = 117, which the lookup below must also
    // give.
    VARNOLL_RESTRICT_ALARM_ON
    EXPECT_EQ(FKEYS[i].second, 112 + static_cast<int>(i));
  }
  EXPECT_EQ(fkey_code("F6"), 117);
  // The lookup is case-sensitive and answers 0 for a name outside the table.
  EXPECT_EQ(fkey_code("f6"), 0);
  EXPECT_EQ(fkey_code("F13"), 0);
}

TEST(Tables, ExtendedKeysAreTheRightHandModifiersNotTheLeft) {
  EXPECT_TRUE(is_extended_vk(163));
  EXPECT_TRUE(is_extended_vk(165));
  EXPECT_FALSE(is_extended_vk(162));
  EXPECT_FALSE(is_extended_vk(164));
  for (int vk = 33; vk <= 40; ++vk) EXPECT_TRUE(is_extended_vk(vk)) << vk;
  EXPECT_FALSE(is_extended_vk(65));
  EXPECT_FALSE(is_extended_vk(37 + 256));  // the whole value counts, not its low byte
}

TEST(Tables, GlowRisesToThePaleGoldAndFallsBack) {
  EXPECT_EQ(GLOW.front(), "#8a6a24");
  EXPECT_EQ(GLOW[4], "#f7dd86");
  EXPECT_EQ(GLOW.back(), "#b8902f");
  // Around the peak at index 4 the neighbours mirror each other, but the two ends differ.
  EXPECT_EQ(GLOW[3], GLOW[5]);
  EXPECT_EQ(GLOW[2], GLOW[6]);
}
