// Start-up: DPI awareness, paths, the root window, the application object, the main loop.
#include <memory>

#include "core/paths.h"
#include "core/varnoll.h"
#include "tk/tk.h"
#include "win32/win32.h"

namespace {

int run() {
  win32::set_dpi_awareness();
  init_paths();
  std::unique_ptr<tk::Root> root = tk::Root::create();
  if (!root) return 1;  // no display: nothing to show, and no console to say so
  // Workers may still read the application object and the root after the main loop ends,
  // until the process is gone, so neither is ever destroyed.
  auto* app = new Varnoll(*root);
  (void)app;
  root->main_loop();
  root.release();
  return 0;
}

}  // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return run(); }
#else
int main() { return run(); }
#endif
