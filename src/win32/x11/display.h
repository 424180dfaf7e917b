// X connections of the layer. Each belongs to the thread that opened it; none is Tk's.
#pragma once

#include <memory>

#include <X11/Xlib.h>

#include "win32/x11/keycodes.h"

namespace win32::x11 {

struct DisplayCloser {
  void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A new connection to $DISPLAY; empty when none can be opened.
DisplayPtr open_display();

struct Connection {
  DisplayPtr display;
  bool xtest = false;
  KeycodeMap keys;
};

// The calling thread's connection, opened on first use and closed when the thread ends.
// nullptr while no display can be opened (the next call tries again).
Connection* thread_connection();

// Waits until the server has acted on everything sent, so synthetic input takes effect
// before the call returns and before anything the caller does next.
void sync(Connection& connection);

}  // namespace win32::x11
