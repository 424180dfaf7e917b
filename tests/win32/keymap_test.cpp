// The table between virtual keys and keysyms, read both ways.
#include <gtest/gtest.h>

#ifndef _WIN32  // the table exists only where the layer runs over X

#include <set>
#include <string>

#include <X11/keysym.h>

#include "win32/x11/keymap.h"

namespace {

using win32::x11::key_table;
using win32::x11::keysym_for_vk;
using win32::x11::vk_for_keysym;

// Two tables share this type. In REQUIRED a row pairs a virtual key with the keysym it sends; in
// REPORTED_AS both numbers are virtual keys, so the second is cast back to unsigned before it is
// compared.
struct Pair {
  unsigned vk;
  KeySym keysym;
};

// The keys the table must serve, with the keysym that each sends on a US layout.
const Pair REQUIRED[] = {
    {0x41, XK_a},          {0x5A, XK_z},          {0x30, XK_0},          {0x39, XK_9},
    {0x70, XK_F1},         {0x7B, XK_F12},        {0x7C, XK_F13},        {0x87, XK_F24},
    {0x25, XK_Left},       {0x26, XK_Up},         {0x27, XK_Right},      {0x28, XK_Down},
    {0x21, XK_Prior},      {0x22, XK_Next},       {0x23, XK_End},        {0x24, XK_Home},
    {0x2D, XK_Insert},     {0x2E, XK_Delete},     {0x60, XK_KP_0},       {0x69, XK_KP_9},
    {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},  {0x90, XK_Num_Lock},   {0x10, XK_Shift_L},    {0x11, XK_Control_L},
    {0x12, XK_Alt_L},      {0xA0, XK_Shift_L},    {0xA1, XK_Shift_R},    {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},  {0xA4, XK_Alt_L},      {0xA5, XK_Alt_R},      {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},    {0x0D, XK_Return},     {0x09, XK_Tab},        {0x1B, XK_Escape},
    {0x20, XK_space},      {0x08, XK_BackSpace},  {0xBA, XK_semicolon},  {0xBB, XK_equal},
    {0xBC, XK_comma},      {0xBD, XK_minus},      {0xBE, XK_period},     {0xBF, XK_slash},
    {0xC0, XK_grave},      {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
};

// Checks the sending direction only. Rows may share a keysym, as 0x10 and 0xA0 do with XK_Shift_L,
// so this list could not simply be read backwards.
TEST(Keymap, EveryRequiredKeySendsItsKeysym) {
  for (const Pair& p : REQUIRED)
    EXPECT_EQ(keysym_for_vk(p.vk), p.keysym) << "vk " << p.vk;
}

// The generic modifiers send the left key and are reported by the side the hooks name.
const Pair REPORTED_AS[] = {
    {0x10, 0xA0}, {0x11, 0xA2}, {0x12, 0xA4},
};

// Sends each virtual key of the table through both lookups. For example 0x11 gives XK_Control_L,
// which reads back as 0xA2, the value REPORTED_AS expects.
TEST(Keymap, EveryKeyReadsBackAsItself) {
  std::set<unsigned> vks;
  // The set makes each virtual key run once, however many rows carry it.
  for (const auto& row : key_table()) vks.insert(row.vk);
  for (unsigned vk : vks) {
    SCOPED_TRACE("vk " + std::to_string(vk));
    KeySym sent = keysym_for_vk(vk);
    // A key without a keysym ends the test here, as the reverse lookup would have nothing to work
    // on.
    ASSERT_NE(sent, static_cast<KeySym>(NoSymbol));
    unsigned back = vk_for_keysym(sent);
    unsigned want = vk;
    for (const Pair& p : REPORTED_AS)
      if (p.vk == vk) want = static_cast<unsigned>(p.keysym);
    EXPECT_EQ(back, want);
  }
}

// Covers keysyms the round trip may not reach: 0x0D sends XK_Return and 0xA5 sends XK_Alt_R, yet
// XK_KP_Enter and XK_ISO_Level3_Shift must report those same keys.
TEST(Keymap, KeysymsReportTheKeyWindowsWould) {
  EXPECT_EQ(vk_for_keysym(XK_Shift_R), 0xA1u);
  EXPECT_EQ(vk_for_keysym(XK_Control_R), 0xA3u);
  EXPECT_EQ(vk_for_keysym(XK_KP_Enter), 0x0Du) << "keypad Enter is Enter";
  EXPECT_EQ(vk_for_keysym(XK_ISO_Level3_Shift), 0xA5u) << "AltGr is the right Alt";
  EXPECT_EQ(vk_for_keysym(XK_KP_1), 0x61u);
}

TEST(Keymap, UnknownKeysHaveNoPartner) {
  // 0x100 lies just past the byte range, so the lookup must accept larger values too.
  for (unsigned vk : {0x00u, 0x07u, 0xFFu, 0x100u}) EXPECT_EQ(keysym_for_vk(vk), NoSymbol);
  // XK_A has no partner because the letter key is listed under its unshifted keysym, XK_a; 0 means
  // no key.
  for (KeySym keysym : {KeySym{NoSymbol}, KeySym{XK_EuroSign}, KeySym{XK_A}})
    EXPECT_EQ(vk_for_keysym(keysym), 0u);
}

}  // namespace

#endif
