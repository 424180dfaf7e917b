// Root::after_input_handled on X11.
#include <memory>
#include <utility>

#include <tcl.h>
#include <tk.h>

#include "tk/tk.h"

namespace tk {
namespace {

struct Idle {
  Root* root;
  std::function<void()> fn;
};

void run_idle(ClientData data) {
  std::unique_ptr<Idle> idle(static_cast<Idle*>(data));
  if (!idle->root->alive()) return;
  try {
    idle->fn();
  } catch (...) {
  }
}

}  // namespace

void Root::after_input_handled(std::function<void()> fn) {
  assert_ui_thread();
  if (!alive()) return;
  Tk_Window main = Tk_MainWindow(interp_);
  if (!main) return;
  // After the round trip every event the server had sent is in Xlib's queue, and an idle
  // handler runs only once Tk has taken all of them from there and run their bindings.
  XSync(Tk_Display(main), False);
  Tcl_DoWhenIdle(run_idle, new Idle{this, std::move(fn)});
}

}  // namespace tk
