// What the built program costs while it waits with its window open (CPU and resident
// memory), beside a `wish` showing one label; and its CPU during a click run at a 1 ms
// interval started by its hotkey, beside xdotool clicking at that interval.
//
// Run: build/bench/bench_idle_cpu [seconds]   (default 10)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"
#include "support/program.h"
#include "support/record_observer.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "idle_cpu: %s\n", what);
  std::exit(1);
}

// A 1 ms interval at the cursor, no limit; the window out of the way of the clicks.
void write_settings(const fs::path& folder) {
  std::ofstream(folder / "einstellungen.json", std::ios::binary)
      << "{\"lang\": \"en\", \"h\": \"0\", \"m\": \"0\", \"s\": \"0\", \"ms\": \"1\", "
         "\"pos\": \"cur\", \"limit_on\": false, \"topmost\": false}";
}

// The peer: wish with one label, started through a script so the program class can run it.
fs::path write_peer(const fs::path& folder) {
  std::ofstream(folder / "label.tcl") << "pack [label .l -text {Hello}]\n";
  const fs::path script = folder / "peer.sh";
  std::ofstream(script) << "#!/bin/sh\nexec wish " << (folder / "label.tcl").string() << "\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// CPU per thread of a process, in seconds, by thread id.
std::map<int, double> thread_cpu(pid_t pid) {
  std::map<int, double> out;
  std::error_code error;
  for (const auto& task :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) out[std::stoi(task.path().filename())] = static_cast<double>(ns) / 1e9;
  }
  return out;
}

void idle(pid_t program, pid_t peer, double seconds) {
  const std::map<int, double> threads0 = thread_cpu(program);
  const double a0 = bench::cpu_seconds(program), b0 = bench::cpu_seconds(peer);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double a = bench::cpu_seconds(program) - a0, b = bench::cpu_seconds(peer) - b0;
  std::printf("idle, window open, over %.1f s:\n", wall);
  std::printf("  varnoll  %6.2f ms CPU per second  RSS %ld KiB  (threads:", 1000 * a / wall,
              bench::rss_kib(program));
  for (const auto& [tid, cpu] : thread_cpu(program)) {
    const auto before = threads0.find(tid);
    std::printf(" %.2f", 1000 * (cpu - (before == threads0.end() ? 0 : before->second)) / wall);
  }
  std::printf(")\n  wish     %6.2f ms CPU per second  RSS %ld KiB  (one label)\n",
              1000 * b / wall, bench::rss_kib(peer));
  std::printf("  target <= 5 ms per second: %s\n", bench::met(1000 * a / wall <= 5));
}

// A press the way a hand makes it: down for 80 ms, longer than one poll of the hotkeys.
void press_f6() { testsupport::run("xdotool keydown F6 sleep 0.08 keyup F6"); }

void click_run(pid_t program) {
  testsupport::run("xdotool mousemove 1000 800");
  testsupport::RecordObserver observer;
  press_f6();
  std::this_thread::sleep_for(500ms);
  const double c0 = bench::cpu_seconds(program);
  const std::size_t n0 = observer.count(ButtonPress);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(2s);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = bench::cpu_seconds(program) - c0;
  const std::size_t n = observer.count(ButtonPress) - n0;
  press_f6();
  std::printf("click run at 1 ms, started by F6, over %.1f s:\n", wall);
  std::printf("  varnoll  %6.1f ms CPU per second  (%.0f clicks/s reached the server by then)\n",
              1000 * cpu / wall, static_cast<double>(n) / wall);
}

// xdotool's own CPU for the same kind of run, from the kernel's account of the child.
void xdotool_run() {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("xdotool", "xdotool", "click", "--repeat", "2000", "--delay", "1", "1",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("  xdotool  %6.1f ms CPU per second  (click --repeat 2000 --delay 1, %.2f s)\n",
              1000 * cpu / wall, wall);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string display = testsupport::ensure_display();
  bench::print_load("at the start");
  {
    testsupport::TempDir dir("varnoll-bench");
    const fs::path exe = testsupport::install_program(dir.path() / "Varnoll");
    write_settings(exe.parent_path());
    testsupport::Program program(exe, dir.path(), display);
    testsupport::Program peer(write_peer(dir.path()), dir.path(), display);
    const unsigned long window = testsupport::find_window(20);
    if (!window) fail("the program's window did not appear");
    std::this_thread::sleep_for(2s);  // let start-up settle

    idle(program.pid(), peer.pid(), seconds);
    click_run(program.pid());
    xdotool_run();

    testsupport::request_close(window);
    program.wait_exit(10);
  }  // the peer ends here, before its server does
  bench::print_load("at the end");
  std::fflush(nullptr);
  std::exit(0);  // runs the handler that stops the private X server
}
