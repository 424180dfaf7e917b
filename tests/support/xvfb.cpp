#include "support/xvfb.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "xvfb: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

int started_dpi = 0;

std::string start_server(int dpi, pid_t* server_pid = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) fatal("pipe");
  // No allocation after fork.
  const std::string fd = std::to_string(fds[1]);
  const std::string dpi_text = std::to_string(dpi);
  const std::string screen =
      std::to_string(1280 * dpi / 96) + "x" + std::to_string(1024 * dpi / 96) + "x24";
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) fatal("fork");
  if (pid == 0) {
    // The server ends with this process, after every thread of it is gone: killing it
    // earlier, at exit, would pull the connection from under a worker still polling.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    // Neither output stays tied to ours: a server that outlives this process by a moment
    // would hold the test's output open, and the test runner waits for that to close.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    // -displayfd lets the server pick a free display number and tell us which.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi",
           dpi_text.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (server_pid) *server_pid = pid;

  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) fatal("Xvfb reported no display");
  return ":" + number;
}

}  // namespace

XServer::XServer() : name_(start_server(96, &pid_)) {}

XServer::~XServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void XServer::kill(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

const std::string& ensure_display(int dpi) {
  static const std::string display = [dpi] {
    std::string name = start_server(dpi);
    started_dpi = dpi;
    setenv("DISPLAY", name.c_str(), 1);
    return name;
  }();
  return display;
}

int display_dpi() { return started_dpi; }

}  // namespace testsupport
