// The macro group: hotkey lists, record, play and stop, repetitions, the switches, the
// status line and the saved-macro library.
#include <algorithm>
#include <cstdint>

#include "core/lang.h"
#include "core/varnoll.h"
#include "recorder/macro_rules.h"
#include "ui/build.h"

using ui::operator+;

namespace {

// A button command that calls `fn` on the application object.
std::string command(Varnoll& app, const std::string& name, void (Varnoll::*fn)()) {
  app.root.command(name, [&app, fn] { (app.*fn)(); });
  return name;
}

// Small captions beside the repetitions field.
tk::Words muted9() { return {"-fg", MUTED, "-font", tk::font("Segoe UI", 9)}; }

void build_hotkey_rows(Varnoll& app, const std::string& mf) {
  tk::Root& root = app.root;
  const tk::Words list{"-values", ui::fkey_names(root), "-width", 6, "-state", "readonly"};

  std::string hk1 = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(0, 4)});
  root.pack(app.lbl(hk1, "hotkey_rec"), {"-side", "left"});
  app.cb_hotkey_rec = ui::make(root, "ttk::combobox", hk1,
                               tk::Words{"-textvariable", app.v_hotkey_rec.name()} + list);
  root.pack(app.cb_hotkey_rec, {"-side", "right"});

  std::string hk2 = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(0, 8)});
  root.pack(app.lbl(hk2, "hotkey_play"), {"-side", "left"});
  app.cb_hotkey_play = ui::make(root, "ttk::combobox", hk2,
                                tk::Words{"-textvariable", app.v_hotkey_play.name()} + list);
  root.pack(app.cb_hotkey_play, {"-side", "right"});
}

// The record button changes its caption with the recording, and its glow ring, lit while it
// records, adds its width on every side. Its row keeps the size of the largest of these, in
// every language, so that nothing under it moves when a recording starts or stops.
void hold_rec_row(tk::Root& root, const std::string& brow2, const std::string& btn_rec) {
  int width = 0, height = 0;
  for (const auto& [lang, texts] : LANG)
    for (bool recording : {false, true}) {
      root.configure(btn_rec, {"-text", rec_caption(lang, recording)});
      width = std::max(width, std::stoi(root.eval({"winfo", "reqwidth", btn_rec})));
      height = std::max(height, std::stoi(root.eval({"winfo", "reqheight", btn_rec})));
    }
  root.configure(btn_rec, {"-text", ""});
  // Measured with the ring it has now (none, or Tk's focus ring), sized for the lit one.
  const int ring =
      2 * (ui::px(ui::GLOW_RING) - std::stoi(root.cget(btn_rec, "-highlightthickness")));
  root.configure(brow2, {"-width", width + ring + ui::px(6), "-height", height + ring});
  root.eval({"pack", "propagate", brow2, 0});
}

void build_run_rows(Varnoll& app, const std::string& mf) {
  tk::Root& root = app.root;
  using namespace ui::style;

  // Its caption and colours follow the recording state (update_rec_button), so it is not
  // registered for the language switch.
  std::string brow2 = ui::row(root, mf, {"-fill", "x"});
  app.btn_rec = ui::make(root, "button", brow2,
                         red_button() + tk::Words{"-command", command(app, "varnoll_toggle_record",
                                                                      &Varnoll::toggle_record),
                                                  "-font", tk::font("Segoe UI", 11, "bold"),
                                                  "-width", 13});
  root.pack(app.btn_rec, {"-side", "left", "-padx", ui::pad(0, 6)});
  hold_rec_row(root, brow2, app.btn_rec);

  std::string prow2 = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(8, 0)});
  app.btn_play = ui::make(
      root, "button", prow2,
      green_button() +
          tk::Words{"-command", command(app, "varnoll_start_play", &Varnoll::start_play)});
  root.pack(app.btn_play, {"-side", "left", "-padx", ui::pad(0, 8)});
  app.widgets.emplace_back(app.btn_play, "start");
  app.btn_playstop = ui::make(
      root, "button", prow2,
      red_button() + tk::Words{"-command", command(app, "varnoll_stop_play", &Varnoll::stop_play)});
  root.pack(app.btn_playstop, {"-side", "left"});
  app.widgets.emplace_back(app.btn_playstop, "stop");

  std::string rrow = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(6, 0)});
  root.pack(app.lbl(rrow, "reps", muted9()), {"-side", "left"});
  std::string reps = ui::make(root, "entry", rrow,
                              card_entry() + tk::Words{"-textvariable", app.v_reps.name(),
                                                       "-width", 5});
  root.pack(reps, {"-side", "left", "-padx", ui::pad(4, 0)});
  std::string cbl = ui::make(root, "checkbutton", rrow,
                             card_switch() + tk::Words{"-variable", app.v_loop.name()});
  root.pack(cbl, {"-side", "left", "-padx", ui::pad(12, 0)});
  root.pack(app.lbl(rrow, "loop", muted9()), {"-side", "left"});

  std::string mvrow = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(6, 0)});
  std::string cbm = ui::make(root, "checkbutton", mvrow,
                             card_switch() + tk::Words{"-variable", app.v_rec_moves.name()});
  root.pack(cbm, {"-side", "left"});
  root.pack(app.lbl(mvrow, "rec_moves"), {"-side", "left"});

  // Rendered by refresh_macro_status, not by the registry.
  std::string mstat = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(6, 2)});
  app.macro_status_lbl = ui::make(root, "label", mstat,
                                  {"-text", "", "-bg", SUR, "-fg", GOLD,
                                   "-font", tk::font("Segoe UI", 10, "bold")});
  root.pack(app.macro_status_lbl, {"-side", "left"});
}

// A press or release of the primary button on the record, play or stop-replay button is
// the user operating the recorder, never a part of the macro: the button reports it (before
// its class binding runs the command), in the hook's terms, so that the recorder leaves it
// out.
void report_own_clicks(Varnoll& app) {
  tk::Root& root = app.root;
  root.command("varnoll_own_click", [&app](const std::vector<std::string>& args) {
    const std::string id = app.root.eval({"winfo", "id", args.at(4)});
    const auto hwnd =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(id, nullptr, 16)));
    const win32::HookView view =
        win32::hook_view(hwnd, POINT{static_cast<LONG>(std::stol(args.at(2))),
                                     static_cast<LONG>(std::stol(args.at(3)))});
    app._own_click(WindowButton{args.at(0) == "press", view.buttons,
                                static_cast<std::uint32_t>(std::stoul(args.at(1))),
                                view.lag_ms, view.pt.x, view.pt.y, view.slack});
  });
  for (const std::string& button : {app.btn_rec, app.btn_play, app.btn_playstop}) {
    root.eval({"bind", button, "<ButtonPress-1>",
               tk::list({"varnoll_own_click", "press", "%t", "%X", "%Y", "%W"})});
    root.eval({"bind", button, "<ButtonRelease-1>",
               tk::list({"varnoll_own_click", "release", "%t", "%X", "%Y", "%W"})});
  }
}

void build_library_rows(Varnoll& app, const std::string& mf) {
  tk::Root& root = app.root;
  using namespace ui::style;

  std::string nrow = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(6, 0)});
  root.pack(app.lbl(nrow, "macro_name"), {"-side", "left"});
  // The entry style without its centring: a name reads from the left.
  std::string name = ui::make(root, "entry", nrow,
                              {"-textvariable", app.v_macro_name.name(), "-width", 16,
                               "-bg", SUR2, "-fg", TEXT, "-insertbackground", TEXT,
                               "-relief", "flat"});
  root.pack(name, {"-side", "left", "-padx", ui::px(8)});
  app.btn_save = ui::make(
      root, "button", nrow,
      small_button() +
          tk::Words{"-command", command(app, "varnoll_save_macro", &Varnoll::save_macro)});
  root.pack(app.btn_save, {"-side", "left"});
  app.widgets.emplace_back(app.btn_save, "save");

  std::string lrow2 = ui::row(root, mf, {"-fill", "x", "-pady", ui::pad(6, 0)});
  root.pack(app.lbl(lrow2, "macro_list"), {"-side", "left"});
  app.macro_combo = ui::make(root, "ttk::combobox", lrow2,
                             {"-textvariable", app.v_macro_sel.name(), "-values", "",
                              "-width", 16, "-state", "readonly"});
  root.pack(app.macro_combo, {"-side", "left", "-padx", ui::px(8)});
  app.btn_load = ui::make(
      root, "button", lrow2,
      small_button() +
          tk::Words{"-command", command(app, "varnoll_load_macro", &Varnoll::load_macro)});
  root.pack(app.btn_load, {"-side", "left", "-padx", ui::pad(0, 4)});
  app.widgets.emplace_back(app.btn_load, "load");
  app.btn_del = ui::make(
      root, "button", lrow2,
      small_button() + tk::Words{"-command",
                                 command(app, "varnoll_delete_macro", &Varnoll::delete_macro),
                                 "-fg", "#d49a9a", "-activebackground", "#b85c5c"});
  root.pack(app.btn_del, {"-side", "left"});
  app.widgets.emplace_back(app.btn_del, "delete");
}

}  // namespace

void ui::build_macro_group(Varnoll& app) {
  tk::Root& root = app.root;
  std::string g_macro = app.group(app.body, "grp_macro", "info_macro");
  std::string mf = ui::make(root, "frame", g_macro,
                            {"-bg", SUR, "-padx", ui::px(12), "-pady", ui::px(10)});
  root.pack(mf, {"-fill", "x", "-padx", ui::px(4), "-pady", ui::pad(0, 4)});
  build_hotkey_rows(app, mf);
  build_run_rows(app, mf);
  report_own_clicks(app);
  build_library_rows(app, mf);
}
