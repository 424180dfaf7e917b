// Root::on_end_signal: a request to end from outside becomes a call on the UI thread.
#include "tk/tk.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <tcl.h>
#endif

namespace tk {

#ifdef _WIN32

void Root::on_end_signal(std::function<void()>) {}  // the signals are never sent there

#else

namespace {

int wake_pipe[2] = {-1, -1};

// Only records: a handler may run on any thread and between any two steps of it.
void on_signal(int) {
  const int saved = errno;
  const char one = 1;
  [[maybe_unused]] auto written = write(wake_pipe[1], &one, 1);
  errno = saved;
}

struct EndRequest {
  Root* root;
  std::function<void()> fn;
};

void on_wake(ClientData data, int) {
  char drained[64];
  while (read(wake_pipe[0], drained, sizeof drained) > 0) {
  }
  auto* request = static_cast<EndRequest*>(data);
  if (!request->root->alive()) return;  // already closing
  try {
    request->fn();
  } catch (...) {
  }
}

}  // namespace

void Root::on_end_signal(std::function<void()> fn) {
  assert_ui_thread();
  if (wake_pipe[0] >= 0 || pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Lives as long as the process: a signal may still come while the loop winds down.
  auto* request = new EndRequest{this, std::move(fn)};
  Tcl_CreateFileHandler(wake_pipe[0], TCL_READABLE, on_wake, request);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

#endif

}  // namespace tk
