#include "win32/x11/keymap.h"

#include <vector>

#include <X11/keysym.h>

namespace win32::x11 {
namespace {

// Virtual-key codes of the Windows SDK that the table names.
namespace vk {
constexpr unsigned back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D, shift = 0x10,
                   control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14, escape = 0x1B,
                   space = 0x20, prior = 0x21, next = 0x22, end = 0x23, home = 0x24,
                   left = 0x25, up = 0x26, right = 0x27, down = 0x28, snapshot = 0x2C,
                   insert = 0x2D, del = 0x2E, help = 0x2F, digit0 = 0x30, letter_a = 0x41,
                   lwin = 0x5B, rwin = 0x5C, apps = 0x5D, numpad0 = 0x60, multiply = 0x6A,
                   add = 0x6B, separator = 0x6C, subtract = 0x6D, decimal = 0x6E,
                   divide = 0x6F, f1 = 0x70, numlock = 0x90, scroll = 0x91, lshift = 0xA0,
                   rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3, lmenu = 0xA4,
                   rmenu = 0xA5, oem_1 = 0xBA, oem_plus = 0xBB, oem_comma = 0xBC,
                   oem_minus = 0xBD, oem_period = 0xBE, oem_2 = 0xBF, oem_3 = 0xC0,
                   oem_4 = 0xDB, oem_5 = 0xDC, oem_6 = 0xDD, oem_7 = 0xDE, oem_102 = 0xE2;
}  // namespace vk

std::vector<KeyPair> build_table() {
  // Left and right modifiers come before the generic ones, so that a keysym reports the
  // side it belongs to.
  std::vector<KeyPair> rows = {
      {vk::lshift, XK_Shift_L},       {vk::rshift, XK_Shift_R},
      {vk::lcontrol, XK_Control_L},   {vk::rcontrol, XK_Control_R},
      {vk::lmenu, XK_Alt_L},          {vk::rmenu, XK_Alt_R},
      {vk::rmenu, XK_ISO_Level3_Shift},  // AltGr, the right Alt of most layouts
      {vk::shift, XK_Shift_L},        {vk::shift, XK_Shift_R},
      {vk::control, XK_Control_L},    {vk::control, XK_Control_R},
      {vk::menu, XK_Alt_L},           {vk::menu, XK_Alt_R},
      {vk::menu, XK_ISO_Level3_Shift},
      {vk::lwin, XK_Super_L},         {vk::rwin, XK_Super_R},
      {vk::apps, XK_Menu},
      {vk::back, XK_BackSpace},       {vk::tab, XK_Tab},
      {vk::clear, XK_Clear},          {vk::enter, XK_Return},
      {vk::enter, XK_KP_Enter},       // Windows reports keypad Enter as Enter
      {vk::pause, XK_Pause},          {vk::capital, XK_Caps_Lock},
      {vk::escape, XK_Escape},        {vk::space, XK_space},
      {vk::prior, XK_Prior},          {vk::next, XK_Next},
      {vk::end, XK_End},              {vk::home, XK_Home},
      {vk::left, XK_Left},            {vk::up, XK_Up},
      {vk::right, XK_Right},          {vk::down, XK_Down},
      {vk::snapshot, XK_Print},       {vk::insert, XK_Insert},
      {vk::del, XK_Delete},           {vk::help, XK_Help},
      {vk::multiply, XK_KP_Multiply}, {vk::add, XK_KP_Add},
      {vk::separator, XK_KP_Separator}, {vk::subtract, XK_KP_Subtract},
      {vk::decimal, XK_KP_Decimal},   {vk::divide, XK_KP_Divide},
      {vk::numlock, XK_Num_Lock},     {vk::scroll, XK_Scroll_Lock},
      // The OEM keys as a US layout places them.
      {vk::oem_1, XK_semicolon},      {vk::oem_plus, XK_equal},
      {vk::oem_comma, XK_comma},      {vk::oem_minus, XK_minus},
      {vk::oem_period, XK_period},    {vk::oem_2, XK_slash},
      {vk::oem_3, XK_grave},          {vk::oem_4, XK_bracketleft},
      {vk::oem_5, XK_backslash},      {vk::oem_6, XK_bracketright},
      {vk::oem_7, XK_apostrophe},     {vk::oem_102, XK_less},
  };
  for (unsigned i = 0; i < 10; ++i) {
    rows.push_back({vk::digit0 + i, XK_0 + i});
    rows.push_back({vk::numpad0 + i, XK_KP_0 + i});
  }
  for (unsigned i = 0; i < 26; ++i) rows.push_back({vk::letter_a + i, XK_a + i});
  for (unsigned i = 0; i < 24; ++i) rows.push_back({vk::f1 + i, XK_F1 + i});
  return rows;
}

}  // namespace

std::span<const KeyPair> key_table() {
  // Never destroyed: threads left running at exit may still look keys up.
  static const auto* table = new std::vector<KeyPair>(build_table());
  return *table;
}

KeySym keysym_for_vk(unsigned vk) {
  for (const KeyPair& row : key_table())
    if (row.vk == vk) return row.keysym;
  return NoSymbol;
}

unsigned vk_for_keysym(KeySym keysym) {
  if (keysym == NoSymbol) return 0;
  for (const KeyPair& row : key_table())
    if (row.keysym == keysym) return row.vk;
  return 0;
}

}  // namespace win32::x11
