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
const std::string& ensure_display();

}  // namespace testsupport
