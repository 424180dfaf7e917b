// X connections of the layer. Each belongs to the thread that opened it; none is Tk's.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "win32/x11/keycodes.h"

namespace win32::x11 {

struct DisplayCloser {
  void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A new connection to $DISPLAY; empty when none can be opened.
DisplayPtr open_display();

// libXi keeps one list of the connections that use it, shared by all threads, and drops it
// with the last one closed. Held around a connection's first XInput call and around every
// close (the closer takes it), so that a connection taking up XInput never meets that list
// half gone.
std::mutex& xinput_lock();

// Asks that `display` be sent the given XInput 2 raw events of the master devices, and gives
// the extension's opcode; false when the server lacks XInput 2. Raw events reach the root
// window's selectors whatever grabs are active (XInput 2.1 and later).
bool select_raw_events(Display* display, std::initializer_list<int> raw_events, int& opcode);

// A new connection that is sent the given raw events from the moment it returns, and the
// extension's opcode; empty when no display can be opened or the server lacks XInput 2.
DisplayPtr open_raw_watch(std::initializer_list<int> raw_events, int& opcode);

// Takes every event that has reached `display` and hands each raw event of the extension
// `opcode` to `each`, or nullptr for one whose data cannot be read; never blocks. Only for
// a watch's connection: after a request with a reply, call hand_over_read_events before
// the next take, or events that XCB read while waiting for the reply may stay unseen.
void take_raw_events(Display* display, int opcode,
                     const std::function<void(const XIRawEvent*)>& each);

// Moves the events that XCB has read into Xlib's queue, where take_raw_events looks.
void hand_over_read_events(Display* display);

struct Connection {
  DisplayPtr display;
  bool xtest = false;
  KeycodeMap keys;
  // A move was sent and no round trip has been seen to come after it (see moved).
  std::atomic<bool> move_unconfirmed{false};
};

// The calling thread's connection, opened on first use and closed when the thread ends.
// nullptr while no display can be opened (the next call tries again).
Connection* thread_connection();

// Hands everything sent to the server without waiting for it to act, as Windows queues
// synthetic input and returns: the requests are on their way when this returns, so they
// arrive even when the thread ends or the process exits right after. Requests of one
// connection are acted on in order, so a later query of the same thread sees their effect.
void flush(Connection& connection);

// Marks the move just flushed on the calling thread's `connection` as not yet known to have
// been acted on. The server orders no two connections' requests, whatever order they were
// written in, so a move on one thread's connection and a click on another's could land the
// other way round; after_moves_of_other_threads puts them back in order.
void moved(Connection& connection);

// Called on the calling thread's `own` connection before input or a pointer query: once it
// returns, the server has acted on every move that other threads of the process had flushed
// before the call. Costs an atomic load while no other thread has a move that might still be
// on its way; otherwise one round trip on each such thread's connection.
void after_moves_of_other_threads(Connection& own);

// How many times any thread of the process has sent input through flush: a state read
// before the count last changed may no longer hold.
unsigned long input_sent();

}  // namespace win32::x11
