// Memory across replays: the resident set of a process with the whole window, before and
// after many replay starts of a one-event macro, on a private Xvfb. Every replay thread
// posts its end to the UI thread through Tcl, which keeps a memory cache for each thread
// that does so until the thread gives its Tcl state back.
//
// Peer: the same number of short threads that post one call each and do not give their
// Tcl state back, as the replay threads did before.
//
// Run: build/bench/bench_replay_memory [starts]   (default 1000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/varnoll.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace {

double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

bool pump_until(tk::Root& root, bool (*done)(Varnoll&), Varnoll& v) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done(v)) {
    if (std::chrono::steady_clock::now() > limit) return false;
    root.update();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// One replay from its start until start_play would take the next.
bool one_replay(tk::Root& root, Varnoll& v) {
  v.start_play();
  if (!v.playing) return false;
  return pump_until(root, [](Varnoll& a) { return !a.playing && !a._play_settling; }, v);
}

// A thread that posts one call and ends, keeping its Tcl state.
void one_post(tk::Root& root) {
  bool ran = false;
  std::thread([&root, &ran] { root.post([&ran] { ran = true; }); }).join();
  while (!ran) root.update();
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::stoi(argv[1]) : 1000;
  const std::string display = testsupport::ensure_display();
  std::unique_ptr<tk::Root> root = tk::Root::create();
  if (!root) {
    std::fprintf(stderr, "Tk did not start\n");
    return 1;
  }
  auto* v = new Varnoll(*root);  // never destroyed: its workers may outlive main
  v->hotkey_running = false;     // no hotkey presses here; the replay need not wait for polls
  {
    std::lock_guard hold(v->macro_events_lock);
    v->macro_events = {MacroEvent::mouse(0.0, "move", "", 1000, 800)};
  }

  // Caches of the first replays (Tcl, Xlib, the allocator) are not what is measured.
  for (int i = 0; i < 50; ++i)
    if (!one_replay(*root, *v)) return std::fprintf(stderr, "a replay did not end\n"), 1;
  const double before = rss_mb();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < starts; ++i)
    if (!one_replay(*root, *v)) return std::fprintf(stderr, "a replay did not end\n"), 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double after = rss_mb();

  for (int i = 0; i < 50; ++i) one_post(*root);
  const double peer_before = rss_mb();
  for (int i = 0; i < starts; ++i) one_post(*root);
  const double peer_after = rss_mb();

  std::printf("private X server %s\n", display.c_str());
  std::printf("%d replay starts in %.2f s: RSS %.2f -> %.2f MB, growth %+.3f MB "
              "(%.1f KB per start)\n",
              starts, seconds, before, after, after - before,
              (after - before) * 1000.0 / starts);
  std::printf("peer, %d threads that post and keep their Tcl state: RSS %.2f -> %.2f MB, "
              "growth %+.3f MB (%.1f KB per thread)\n",
              starts, peer_before, peer_after, peer_after - peer_before,
              (peer_after - peer_before) * 1000.0 / starts);
  std::printf("target: growth within 1 MB over %d starts: %s\n", starts,
              after - before <= 1.0 ? "met" : "NOT met");
  std::fflush(nullptr);
  std::exit(0);  // runs the handler that stops the private X server
}
