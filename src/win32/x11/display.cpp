#include "win32/x11/display.h"

#include <atomic>

#include <X11/extensions/XTest.h>

// libX11 1.8 and later make every connection thread-safe by itself; the layer needs no more
// than that anyway, since no connection of its own is ever shared between threads.
namespace win32::x11 {
namespace {

thread_local std::unique_ptr<Connection> this_thread;
std::atomic<unsigned long> sent_count{0};

std::unique_ptr<Connection> connect() {
  DisplayPtr display = open_display();
  if (!display) return nullptr;
  auto connection = std::make_unique<Connection>();
  int event_base, error_base, major, minor;
  connection->xtest =
      XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor) != 0;
  connection->keys.load(display.get());
  connection->display = std::move(display);
  return connection;
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
  if (!display) return;
  std::lock_guard guard(xinput_lock());
  XCloseDisplay(display);
}

std::mutex& xinput_lock() {
  static auto* lock = new std::mutex;  // never destroyed: threads left at exit may close
  return *lock;
}

DisplayPtr open_display() {
  return DisplayPtr(XOpenDisplay(nullptr));
}

Connection* thread_connection() {
  if (!this_thread) this_thread = connect();
  return this_thread.get();
}

void flush(Connection& connection) {
  XFlush(connection.display.get());
  sent_count.fetch_add(1, std::memory_order_release);
}

void sync(Connection& connection) {
  XSync(connection.display.get(), False);
  sent_count.fetch_add(1, std::memory_order_release);
}

unsigned long input_sent() { return sent_count.load(std::memory_order_acquire); }

}  // namespace win32::x11
