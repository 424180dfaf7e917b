#include "tk/notifier.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <tcl.h>

namespace tk {
namespace {

struct FileHandler {
  int fd;
  int mask;   // TCL_READABLE, TCL_WRITABLE, TCL_EXCEPTION wanted
  int ready;  // found by the last wait and not yet handled; an event is queued while set
  Tcl_FileProc* proc;
  ClientData data;
};

// One per thread that waits for events. Only its thread touches the handlers; other threads
// only write to the eventfd.
struct ThreadNotifier {
  int wake = -1;
  std::vector<FileHandler> handlers;
};

// Held while an eventfd is written from another thread or closed by its own, so that an
// alert never writes to a number closed and handed out again meanwhile.
std::mutex& wake_lock() {
  static auto* lock = new std::mutex;  // never destroyed: threads left at exit may alert
  return *lock;
}

void close_wake(ThreadNotifier& n) {
  std::lock_guard guard(wake_lock());
  if (n.wake >= 0) close(n.wake);
  n.wake = -1;
}

// The calling thread's notifier. A thread that used Tcl may end without
// Tcl_FinalizeThread, which alone would close its eventfd: the thread's end closes it then.
// A notifier that Tcl was handed stays, since Tcl's list of notifiers still names it and
// another thread may still alert it; one that Tcl never saw goes with its thread.
struct ThisThread {
  ThreadNotifier* notifier = nullptr;
  bool tcl_holds = false;
  ~ThisThread() {
    if (!notifier) return;
    close_wake(*notifier);
    if (!tcl_holds) delete notifier;
  }
};
thread_local ThisThread this_thread;

ThreadNotifier& notifier() {
  if (!this_thread.notifier) {
    // A thread that waits for events before Tcl set it up, as Tcl_DoOneEvent on a new
    // thread does.
    auto* n = new ThreadNotifier;
    n->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    this_thread.notifier = n;
  }
  return *this_thread.notifier;
}

ClientData init_notifier() {
  this_thread.tcl_holds = true;
  return &notifier();
}

void finalize_notifier(ClientData data) {
  auto* n = static_cast<ThreadNotifier*>(data);
  if (!n) return;
  close_wake(*n);
  if (this_thread.notifier == n) {
    this_thread.notifier = nullptr;
    this_thread.tcl_holds = false;
  }
  delete n;
}

// From any thread: Tcl holds its list of notifiers locked, so `data` is alive.
void alert_notifier(ClientData data) {
  auto* n = static_cast<ThreadNotifier*>(data);
  const std::uint64_t one = 1;
  std::lock_guard guard(wake_lock());
  if (n && n->wake >= 0) [[maybe_unused]] auto written = write(n->wake, &one, sizeof one);
}

// Only an external event loop would need these; Tcl's own runs inside Tcl_DoOneEvent.
void set_timer(const Tcl_Time*) {}
void service_mode_hook(int) {}

void create_file_handler(int fd, int mask, Tcl_FileProc* proc, ClientData data) {
  for (FileHandler& h : notifier().handlers)
    if (h.fd == fd) {
      h.mask = mask;
      h.proc = proc;
      h.data = data;
      return;
    }
  notifier().handlers.push_back({fd, mask, 0, proc, data});
}

void delete_file_handler(int fd) {
  std::vector<FileHandler>& hs = notifier().handlers;
  std::erase_if(hs, [fd](const FileHandler& h) { return h.fd == fd; });
}

struct FileEvent {
  Tcl_Event header;
  int fd;
};

int handle_file_event(Tcl_Event* event, int flags) {
  if (!(flags & TCL_FILE_EVENTS)) return 0;
  const int fd = reinterpret_cast<FileEvent*>(event)->fd;
  for (FileHandler& h : notifier().handlers) {
    if (h.fd != fd) continue;
    const int mask = h.ready & h.mask;
    h.ready = 0;
    if (mask) h.proc(h.data, mask);
    break;
  }
  return 1;  // handled, or its handler is gone: either way the event is done
}

int wait_for_event(const Tcl_Time* time) {
  ThreadNotifier& n = notifier();
  std::vector<pollfd> fds{{n.wake, POLLIN, 0}};
  for (const FileHandler& h : n.handlers) {
    short events = 0;
    if (h.mask & TCL_READABLE) events |= POLLIN;
    if (h.mask & TCL_WRITABLE) events |= POLLOUT;
    if (h.mask & TCL_EXCEPTION) events |= POLLPRI;
    fds.push_back({h.fd, events, 0});
  }
  timespec timeout{};
  if (time) {
    timeout.tv_sec = time->sec;
    timeout.tv_nsec = time->usec * 1000L;
  }
  if (ppoll(fds.data(), fds.size(), time ? &timeout : nullptr, nullptr) < 0)
    return errno == EINTR ? 0 : -1;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count;
    [[maybe_unused]] auto got = read(n.wake, &count, sizeof count);
  }
  int found = 0;
  for (std::size_t i = 1; i < fds.size(); ++i) {
    FileHandler& h = n.handlers[i - 1];
    int mask = 0;
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) mask |= TCL_READABLE;
    if (fds[i].revents & (POLLOUT | POLLERR)) mask |= TCL_WRITABLE;
    if (fds[i].revents & POLLPRI) mask |= TCL_EXCEPTION;
    mask &= h.mask;
    if (!mask) continue;
    ++found;
    if (h.ready == 0) {
      auto* event = reinterpret_cast<FileEvent*>(Tcl_Alloc(sizeof(FileEvent)));
      event->header.proc = handle_file_event;
      event->header.nextPtr = nullptr;
      event->fd = h.fd;
      Tcl_QueueEvent(&event->header, TCL_QUEUE_TAIL);
    }
    h.ready = mask;
  }
  return found > 0 ? 1 : 0;
}

}  // namespace

void install_notifier() {
  Tcl_NotifierProcs procs{};
  procs.setTimerProc = set_timer;
  procs.waitForEventProc = wait_for_event;
  procs.createFileHandlerProc = create_file_handler;
  procs.deleteFileHandlerProc = delete_file_handler;
  procs.initNotifierProc = init_notifier;
  procs.finalizeNotifierProc = finalize_notifier;
  procs.alertNotifierProc = alert_notifier;
  procs.serviceModeHookProc = service_mode_hook;
  Tcl_SetNotifier(&procs);
}

}  // namespace tk
