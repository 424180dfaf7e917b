// The end of the process when an X connection is lost (see win32::end_on_lost_display).
#pragma once

#include <X11/Xlib.h>

namespace win32::x11 {

// Has the loss of `display` end the process as every other connection's loss does, also
// where a library's own handler would return to Xlib. Only once the end is set up.
void end_when_lost(Display* display);

}  // namespace win32::x11
