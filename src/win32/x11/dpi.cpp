#include "win32/win32.h"

// X11 has no per-process DPI scaling to opt out of: positions are already screen pixels.
void win32::set_dpi_awareness() {}
