/*
 * Runs a program as a child process and drives it from outside, through shell commands and X
 * messages. Program's pid_ ties start, wait and kill together: it is positive while the child has
 * not been reaped, and wait_exit sets it to -1 afterwards. find_window and request_close use the
 * DISPLAY of the calling process, not the one given to Program.
 */
#include "support/program.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& name_hint) {
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  std::string pattern = (fs::temp_directory_path() / (name_hint + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path install_program(const fs::path& folder) {
#ifndef VARNOLL_EXE
#error "tests that install the program need VARNOLL_EXE"
#endif
  fs::path exe = VARNOLL_EXE;
  fs::create_directories(folder);
  fs::copy_file(exe, folder / exe.filename(), fs::copy_options::overwrite_existing);
  fs::path icon = exe.parent_path() / "icon.ico";
  if (fs::exists(icon)) fs::copy_file(icon, folder / "icon.ico", fs::copy_options::overwrite_existing);
  return folder / exe.filename();
}

Program::Program(const fs::path& exe, const fs::path& cwd, const std::string& display) {
  pid_ = fork();
  if (pid_ == 0) {
    // _exit leaves the atexit handlers and stdio buffers copied from the parent alone; wait_exit
    // shows 126 or 127.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

Program::~Program() {
  // A reaped child's pid may be reused, so -1 keeps the signal from a stranger.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Program::wait_exit(double seconds) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // Death by signal 9 gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < limit);
  return std::nullopt;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

unsigned long find_window(double seconds) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    std::string ids = run("xdotool search --onlyvisible --name '^Varnoll' 2>/dev/null");
    // strtoul stops at the first line break, so the first id counts.
    if (!ids.empty()) return std::strtoul(ids.c_str(), nullptr, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < limit);
  return 0;
}

void request_close(unsigned long window) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) std::abort();
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, window, False, NoEventMask, &ev);
  XSync(dpy, False);
  XCloseDisplay(dpy);
}

}  // namespace testsupport
