#include "support/probe_window.h"

#include <cstdio>
#include <cstdlib>

#include <poll.h>

namespace testsupport {
namespace {

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "probe window: %s failed\n", what);
  std::abort();
}

constexpr long LOGGED = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask;

}  // namespace

ProbeWindow::ProbeWindow(int x, int y, int width, int height) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) fatal("XOpenDisplay");
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // placed exactly where asked, window manager or not
  attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
  attributes.event_mask = LOGGED | StructureNotifyMask;
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  if (!window_) fatal("XCreateWindow");
  XMapRaised(display_, window_);
  XEvent event;
  do XNextEvent(display_, &event);
  while (event.type != MapNotify || event.xmap.window != window_);
  XSync(display_, False);
}

ProbeWindow::~ProbeWindow() {
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void ProbeWindow::focus() {
  XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void ProbeWindow::read_pending() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease: {
        const XButtonEvent& b = event.xbutton;
        log_.push_back({b.type, b.button, NoSymbol, NoSymbol, b.x_root, b.y_root, b.time});
        break;
      }
      case KeyPress:
      case KeyRelease: {
        XKeyEvent& k = event.xkey;
        log_.push_back({k.type, k.keycode, XLookupKeysym(&k, 0), XLookupKeysym(&k, 1), k.x_root,
                        k.y_root, k.time});
        break;
      }
      default: break;
    }
  }
}

std::vector<ProbeEvent> ProbeWindow::wait_for(std::size_t count,
                                              std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  XSync(display_, False);
  read_pending();
  while (log_.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
    read_pending();
  }
  return log_;
}

void ProbeWindow::clear() {
  XSync(display_, False);
  read_pending();
  log_.clear();
}

}  // namespace testsupport
