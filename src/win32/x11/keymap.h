// The one table between Windows virtual-key codes and X keysyms.
#pragma once

#include <span>

#include <X11/X.h>

namespace win32::x11 {

// One row per (virtual key, keysym) pair; a key may have several rows and so may a keysym.
// The first row of a virtual key names the keysym sent for it, the first row of a keysym
// names the virtual key reported for it, and a key counts as held when any keysym of any
// of its rows is held. So VK_SHIFT sends Shift_L and is held with either Shift, while
// Shift_L itself is reported as VK_LSHIFT, as Windows' low-level hooks do.
struct KeyPair {
  unsigned vk;
  KeySym keysym;
};

std::span<const KeyPair> key_table();

// NoSymbol when the key is not in the table.
KeySym keysym_for_vk(unsigned vk);

// 0 when the keysym is not in the table.
unsigned vk_for_keysym(KeySym keysym);

}  // namespace win32::x11
