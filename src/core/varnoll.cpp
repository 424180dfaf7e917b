/*
 * Starts and closes the application object and looks up its texts. The constructor creates the Tk
 * variables, loads the settings, builds the window and then starts the hotkey worker and the
 * periodic UI work. on_close runs the other way: it stops the workers, saves, waits for replay
 * threads and destroys the window last.
 */
#include "core/varnoll.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/lang.h"

namespace {

double system_wall_clock() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Runs a worker body so that nothing it throws can end the process.
template <class Fn>
void start_worker(Fn fn) {
  // The thread is detached and nobody joins it, so it owns its function by move. Whatever that
  // function captures, such as `this`, must outlive the thread.
  std::thread([fn = std::move(fn)]() mutable {
    try {
      fn();
    } catch (...) {
    }
  }).detach();
}

}  // namespace

Varnoll::Varnoll(tk::Root& root_window)
    : root(root_window),
      v_h(root, "v_h", "0"),
      v_m(root, "v_m", "0"),
      v_s(root, "v_s", "0"),
      v_ms(root, "v_ms", "100"),
      v_button(root, "v_button", "left"),
      v_pos(root, "v_pos", "cur"),
      v_x(root, "v_x", "0"),
      v_y(root, "v_y", "0"),
      v_limit_on(root, "v_limit_on", false),
      v_limit_n(root, "v_limit_n", "100"),
      v_sched_on(root, "v_sched_on", false),
      v_sched_time(root, "v_sched_time", "12:00"),
      v_hotkey(root, "v_hotkey", "F6"),
      v_rec_moves(root, "v_rec_moves", true),
      v_reps(root, "v_reps", "1"),
      v_loop(root, "v_loop", false),
      v_macro_name(root, "v_macro_name", ""),
      v_macro_sel(root, "v_macro_sel", ""),
      v_topmost(root, "v_topmost", true),
      v_hotkey_rec(root, "v_hotkey_rec", "F7"),
      v_hotkey_play(root, "v_hotkey_play", "F8"),
      wall_clock(system_wall_clock) {
  // Attached before load_settings, so hotkeys read from the file reach _sync_hotkey too.
  for (tk::StringVar* v : {&v_hotkey, &v_hotkey_rec, &v_hotkey_play})
    v->on_write([this] { _sync_hotkey(); });
  widgets.clear();
  flag_widgets.clear();

  // Settings come before build_ui and apply_language, so the window starts with the loaded
  // language and values.
  load_settings();
  resolve_hotkey_conflicts();
  _sync_hotkey();
  build_ui();
  apply_language();
  update_rec_button();
  apply_topmost();
  refresh_hotkey_choices();
  refresh_macro_list();

  // Set before the worker starts, so that it cannot find the flag still false.
  hotkey_running = true;
  start_worker([this] { hotkey_loop(); });
  tick();
  glow_loop();
  root.command("varnoll_on_close", [this] { on_close(); });
  root.eval({"wm", "protocol", ".", "WM_DELETE_WINDOW", "varnoll_on_close"});
}

void Varnoll::on_close() {
  // The flags fall first, so the workers can wind down while the steps below run.
  clicking = false;
  playing = false;
  hotkey_running = false;
  if (recording) stop_record();
  // Must precede the destroy, because it reads the Tk variables.
  save_settings();
  _await_play_threads();  // the process ends right after the window
  root.eval({"destroy", "."});
}

std::string Varnoll::L(std::string_view key) const {
  const std::string_view* text = lang_text(lang, key);
  // An unknown key or language throws instead of showing an empty caption.
  if (!text) throw std::out_of_range("no text for key " + std::string(key));
  return std::string(*text);
}
