// Start-up: DPI awareness, paths, the root window, the application object, the main loop.
#include <memory>

#include "core/end_process.h"
#include "core/paths.h"
#include "core/varnoll.h"
#include "tk/tk.h"
#include "win32/win32.h"

namespace {

int run() {
  win32::set_dpi_awareness();
  win32::end_on_lost_display();
  init_paths();
  // Tcl finds its script library through a form of the program folder it can take; with
  // none, Tcl_Init fails below.
  const std::u8string program_dir = tcl_program_dir().u8string();
  std::unique_ptr<tk::Root> root =
      tk::Root::create(nullptr, std::string(program_dir.begin(), program_dir.end()));
  if (!root) return 1;  // no display: nothing to show, and no console to say so
  // The application object lives until the process ends: workers may still read it.
  Varnoll* app = new Varnoll(*root);
  // Asked to end from outside (a logout, kill, Ctrl+C), the program ends as its window's
  // close does: the runs stop and the settings are saved.
  root->on_end_signal([app] { app->on_close(); });
  root->main_loop();
  // What synthetic input lent from the desktop (spare keycodes on X11) goes back.
  win32::end_input();
  // Every file was written and closed by on_close; workers may still be inside their last
  // slice.
  end_process(0);
}

}  // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return run(); }
#else
int main() { return run(); }
#endif
