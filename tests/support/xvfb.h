// A private X server for the tests of one process.
#pragma once

#include <string>

#include <sys/types.h>

namespace testsupport {

// An X server of its own, for a test that ends it: started on a free display number, killed
// with the object at the latest. DISPLAY is left as it is.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& name() const { return name_; }
  // Sends `signal` to the server and waits until it is gone.
  void kill(int signal);

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Starts Xvfb on a free display number the first time it is called, points DISPLAY at it
// and returns the display name (":N"). The server ends with the process.
// Aborts the test process when Xvfb cannot be started: such a test cannot mean anything.
// The server reports `dpi` (96 unless the first call asks for another), with a screen
// of 1280x1024 at 96 dpi grown in proportion; later calls get the same server.
const std::string& ensure_display(int dpi = 96);

// The dots per inch of the server that ensure_display started (0 before it has).
int display_dpi();

}  // namespace testsupport
