// Constants and tables that every subsystem reads. Fixed at start-up; every thread may read
// them without a lock, so all are constexpr and outlive any worker.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

// The hotkey names "F1".."F12" with their virtual-key codes, in choice-list order.
inline constexpr std::array<std::pair<std::string_view, int>, 12> FKEYS{{
    {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115}, {"F5", 116}, {"F6", 117},
    {"F7", 118}, {"F8", 119}, {"F9", 120}, {"F10", 121}, {"F11", 122}, {"F12", 123},
}};

// The virtual-key code of an FKEYS name, or 0 when `name` is not one (names are exact).
constexpr int fkey_code(std::string_view name) {
  for (const auto& [n, vk] : FKEYS)
    if (n == name) return vk;
  return 0;
}

// Keys replayed with the extended-key flag: the navigation block and arrows, Insert,
// Delete, both Windows keys, keypad divide, Num Lock, right Ctrl and right Alt.
inline constexpr std::array<int, 16> EXTENDED_VKS{33, 34,  35,  36,  37,  38,  39,  40,
                                                  45, 46,  91,  92,  111, 144, 163, 165};

constexpr bool is_extended_vk(long long vk) {
  return std::find(EXTENDED_VKS.begin(), EXTENDED_VKS.end(), vk) != EXTENDED_VKS.end();
}

// Palette.
inline constexpr std::string_view BG = "#0f1a0f";
inline constexpr std::string_view SUR = "#182018";
inline constexpr std::string_view SUR2 = "#1e2a1e";
inline constexpr std::string_view GREEN = "#6ab87f";
inline constexpr std::string_view GL = "#8fd4a8";
inline constexpr std::string_view GOLD = "#d4a84c";
inline constexpr std::string_view TEXT = "#e8e4da";
inline constexpr std::string_view MUTED = "#9fb3a2";

// The glow ring's cycle: five gold shades rising and falling.
inline constexpr std::array<std::string_view, 8> GLOW{
    "#8a6a24", "#b8902f", "#d4a84c", "#f0d070", "#f7dd86", "#f0d070", "#d4a84c", "#b8902f",
};
