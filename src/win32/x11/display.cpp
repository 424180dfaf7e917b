#include "win32/x11/display.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <poll.h>

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcbext.h>

#include "win32/x11/ends.h"

// libX11 1.8 and later make every connection thread-safe by itself. Each connection of the
// layer belongs to one thread; the one use from another thread is a round trip through XCB
// (confirm_moves), which relies on that: Xlib hands the socket over under its own lock.
namespace win32::x11 {
namespace {

std::atomic<unsigned long> sent_count{0};

// The threads' connections, for after_moves_of_other_threads. Its lock is held while one
// thread makes a round trip on another's connection, so that the owner cannot close it then.
struct Registry {
  std::mutex lock;
  std::vector<Connection*> connections;
};
Registry& registry() {
  static auto* r = new Registry;  // never destroyed: threads left at exit may still end
  return *r;
}

// Connections with a move that may still be on its way: one for each whose
// move_unconfirmed is set, and one more while its round trip is under way. Never less than
// the number that another thread has to wait for, so 0 means none.
std::atomic<unsigned> unconfirmed_moves{0};

// XSync's round trip, but the answer is looked for instead of slept for: the server answers
// within a fraction of a millisecond, and a thread that sleeps until then pays its own
// wake-up on top, which on a virtual machine costs as much again. A server that is slower
// than the spin is waited for asleep. Through XCB, which any thread may use on any
// connection: Xlib hands it the socket, so the connection's owner can go on meanwhile.
void round_trip(Display* display) {
  xcb_connection_t* xcb = XGetXCBConnection(display);
  const unsigned sequence = xcb_get_input_focus(xcb).sequence;  // after Xlib's own requests
  xcb_flush(xcb);
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  const auto spin_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
  int answered = 0;
  while (!(answered = xcb_poll_for_reply(xcb, sequence, &reply, &error)) &&
         std::chrono::steady_clock::now() < spin_end) {
  }
  if (!answered) reply = xcb_wait_for_reply(xcb, sequence, &error);
  std::free(reply);
  std::free(error);
}

// Under the registry's lock. The flag is cleared before the round trip, so a move sent
// meanwhile sets it again and is not taken for confirmed.
void confirm_moves(Connection& connection) {
  if (!connection.move_unconfirmed.exchange(false)) return;
  round_trip(connection.display.get());
  unconfirmed_moves.fetch_sub(1);
}

// Leaves the registry before the connection closes: its moves confirmed first, for a thread
// that may be about to wait for them and would then find the connection gone.
struct ThreadConnection {
  std::unique_ptr<Connection> connection;
  ThreadConnection() = default;
  ThreadConnection(const ThreadConnection&) = delete;
  ThreadConnection& operator=(const ThreadConnection&) = delete;
  ~ThreadConnection() {
    if (!connection) return;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    confirm_moves(*connection);
    std::erase(r.connections, connection.get());
  }
};
thread_local ThreadConnection this_thread;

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
  DisplayPtr display(XOpenDisplay(nullptr));
  if (display) end_when_lost(display.get());
  return display;
}

bool select_raw_events(Display* display, std::initializer_list<int> raw_events, int& opcode) {
  int event, error;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
  // 2.1 and later send raw events whatever grabs are active.
  int major = 2, minor = 2;
  Status version;
  {
    std::lock_guard guard(xinput_lock());
    version = XIQueryVersion(display, &major, &minor);
  }
  if (version != Success || major < 2) return false;
  unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
  for (int type : raw_events) XISetMask(mask, type);
  // The master devices: each key or move once, whichever device made it.
  XIEventMask events{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
  return XISelectEvents(display, DefaultRootWindow(display), &events, 1) == Success;
}

DisplayPtr open_raw_watch(std::initializer_list<int> raw_events, int& opcode) {
  DisplayPtr display = open_display();
  if (!display || !select_raw_events(display.get(), raw_events, opcode)) return nullptr;
  XSync(display.get(), False);  // watching from here on
  hand_over_read_events(display.get());
  return display;
}

void hand_over_read_events(Display* display) { XPending(display); }

void take_raw_events(Display* display, int opcode,
                     const std::function<void(const XIRawEvent*)>& each) {
  // A watch is looked at far more often than anything happens (the hotkey poller every
  // 30 ms): with no event in Xlib's queue and none on the socket, Xlib's reading is left
  // out. XCB's queue is empty then too: the loop below and hand_over_read_events empty it.
  if (XEventsQueued(display, QueuedAlready) == 0) {
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    if (poll(&readable, 1, 0) == 0) return;
  }
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != opcode) continue;
    if (!XGetEventData(display, &cookie)) {
      each(nullptr);
      continue;
    }
    each(static_cast<const XIRawEvent*>(cookie.data));
    XFreeEventData(display, &cookie);
  }
}

Connection* thread_connection() {
  std::unique_ptr<Connection>& connection = this_thread.connection;
  if (!connection) {
    connection = connect();
    if (!connection) return nullptr;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.connections.push_back(connection.get());
  }
  return connection.get();
}

void flush(Connection& connection) {
  XFlush(connection.display.get());
  sent_count.fetch_add(1, std::memory_order_release);
}

void moved(Connection& connection) {
  if (!connection.move_unconfirmed.exchange(true)) unconfirmed_moves.fetch_add(1);
}

void after_moves_of_other_threads(Connection& own) {
  const unsigned pending = unconfirmed_moves.load();
  if (pending == 0) return;
  // Only this thread's own moves, which its connection already keeps in order. Its flag is
  // cleared only by another thread's confirmation, whose count stays until it is done.
  if (pending == 1 && own.move_unconfirmed.load()) return;
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  for (Connection* other : r.connections)
    if (other != &own) confirm_moves(*other);
}

unsigned long input_sent() { return sent_count.load(std::memory_order_acquire); }

}  // namespace win32::x11
