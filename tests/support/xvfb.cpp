#include "support/xvfb.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

pid_t server_pid = -1;

void stop_server() {
  if (server_pid > 0) {
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);
    server_pid = -1;
  }
}

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "xvfb: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

std::string start_server() {
  int fds[2];
  if (pipe(fds) != 0) fatal("pipe");
  // -displayfd lets the server pick a free display number and tell us which.
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp", "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&server_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv),
                   environ) != 0)
    fatal("posix_spawnp Xvfb");
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::atexit(stop_server);

  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) fatal("Xvfb reported no display");
  return ":" + number;
}

}  // namespace

const std::string& ensure_display() {
  static const std::string display = [] {
    std::string name = start_server();
    setenv("DISPLAY", name.c_str(), 1);
    return name;
  }();
  return display;
}

}  // namespace testsupport
