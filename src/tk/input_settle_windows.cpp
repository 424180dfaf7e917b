// Root::after_input_handled on Windows.
#include <windows.h>

#include <memory>
#include <utility>

#include <tcl.h>

#include "tk/tk.h"

namespace tk {
namespace {

// Synthetic input reaches the thread's message queue shortly after the call that sent it
// returned: give it this long before the queue counts as drained.
constexpr int FIRST_LOOK_MS = 30;
constexpr int LOOK_AGAIN_MS = 5;

struct Settle {
  Root* root;
  std::function<void()> fn;
};

void look(ClientData data);

void arm(Settle* settle, int ms) {
  Tcl_CreateTimerHandler(ms, [](ClientData d) { Tcl_DoWhenIdle(look, d); }, settle);
}

// Idle handlers run once Tcl has taken every message from the thread's queue and handled
// the events made from them; input that came in meanwhile sends it round again.
void look(ClientData data) {
  auto* settle = static_cast<Settle*>(data);
  if (settle->root->alive() && HIWORD(GetQueueStatus(QS_INPUT)) != 0) {
    arm(settle, LOOK_AGAIN_MS);
    return;
  }
  std::unique_ptr<Settle> owned(settle);
  if (!owned->root->alive()) return;
  try {
    owned->fn();
  } catch (...) {
  }
}

}  // namespace

void Root::after_input_handled(std::function<void()> fn) {
  assert_ui_thread();
  if (!alive()) return;
  arm(new Settle{this, std::move(fn)}, FIRST_LOOK_MS);
}

}  // namespace tk
