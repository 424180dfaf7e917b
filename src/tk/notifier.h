// Tcl's notifier for this program on Linux: each thread with an event loop waits in one
// ppoll() on its file handlers (Tk's X connection) and an eventfd that other threads' posts
// write to. Tcl's own threaded notifier keeps a helper thread in select() and hands every
// wait over to it and back, so each timer step woke two threads several times; the window
// waits on two timers (8 and 2 steps a second), which made that most of its idle cost.
#pragma once

namespace tk {

// Must run before Tcl starts up (before Tcl_FindExecutable); once per process.
void install_notifier();

}  // namespace tk
