// The two ways of declaring the process DPI-aware, apart so that tests can force the
// fallback.
#pragma once

#include "win32/win32.h"

namespace win32::dpi {

// GetProcAddress gives an untyped pointer; the detour through void (*)() is the cast GCC
// accepts without -Wcast-function-type.
template <typename Fn>
Fn lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

enum class Call { shcore, user32, none };

// Calls SetProcessDpiAwareness(1) from the DLL `shcore_dll`; only when that DLL cannot be
// loaded or lacks the function, user32's SetProcessDPIAware. Results are ignored. Tells
// which of the two was called (none when neither exists).
Call declare_aware(const wchar_t* shcore_dll);

}  // namespace win32::dpi
