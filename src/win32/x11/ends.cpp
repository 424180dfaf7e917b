// The end of the process when the display is lost: once, by the first thread to notice.
#include "win32/x11/ends.h"

#include <atomic>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "core/end_process.h"
#include "win32/win32.h"
#include "win32/x11/keycodes.h"

namespace win32::x11 {
namespace {

std::atomic<bool> ending{false};
thread_local bool this_thread_ends = false;
// The connection the end gives back what was lent on; reachable, so no leak check counts it.
Display* last_connection = nullptr;

// Xlib's own end calls exit() in every thread that notices, each beside the others, while
// those still run inside Xlib and static destructors tear it down under them.
[[noreturn]] void end_for_lost_display() {
  if (this_thread_ends) end_process(1);  // the connection of the end itself was lost too
  if (ending.exchange(true))
    for (;;) pause();  // another thread noticed first and ends the process
  this_thread_ends = true;
  // When only Tk's connection is gone (its client killed), the server still takes new ones:
  // the keys lent to it go back and the desktop's key map is as it was.
  last_connection = XOpenDisplay(nullptr);
  if (last_connection) {
    int event_base, error_base, major, minor;
    end_lending(last_connection, XTestQueryExtension(last_connection, &event_base, &error_base,
                                                     &major, &minor) != 0);
  }
  end_process(1);
}

int on_io_error(Display*) { end_for_lost_display(); }

#ifdef VARNOLL_HAVE_IO_ERROR_EXIT
void on_io_error_exit(Display*, void*) { end_for_lost_display(); }
#endif

std::atomic<bool> armed{false};

}  // namespace

void end_when_lost(Display* display) {
#ifdef VARNOLL_HAVE_IO_ERROR_EXIT
  if (armed.load()) XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
#else
  (void)display;
#endif
}

}  // namespace win32::x11

void win32::end_on_lost_display() {
  win32::x11::armed = true;
  XSetIOErrorHandler(win32::x11::on_io_error);
}
