// The control card and the statistics card of the click group, and the footer.
#include "core/varnoll.h"
#include "ui/build.h"

using ui::operator+;

namespace {

// Builds the control card, the statistics card and the footer. The two cards go into the click
// group frame handed in by the caller, while the footer is packed straight into the application
// body and so belongs after the groups. Fixed captions are registered for translation; labels with
// changing content are only stored in app, so that a language pass does not replace their text by
// key.
std::string counter(tk::Root& root, const std::string& parent, const char* text) {
  return ui::make(root, "label", parent,
                  {"-text", text, "-bg", SUR, "-fg", GL,
                   "-font", tk::font("Consolas", 14, "bold")});
}

}  // namespace

void ui::build_control_card(Varnoll& app, const std::string& g_click) {
  tk::Root& root = app.root;
  std::string xf = app.section(g_click, "sec_ctrl", "info_ctrl");

  std::string hkrow = ui::row(root, xf, {"-fill", "x", "-pady", ui::pad(0, 8)});
  root.pack(app.lbl(hkrow, "hotkey"), {"-side", "left"});
  // Read-only limits the user to the listed key names, so nothing can be typed into v_hotkey here.
  app.cb_hotkey = make(root, "ttk::combobox", hkrow,
                       {"-textvariable", app.v_hotkey.name(), "-values", ui::fkey_names(root),
                        "-width", 6, "-state", "readonly"});
  root.pack(app.cb_hotkey, {"-side", "left", "-padx", ui::px(10)});

  std::string crow = ui::row(root, xf, {"-fill", "x"});
  // The names must match those in the -command options below, which Tk looks up only when a button
  // is pressed.
  root.command("varnoll_start_clicking", [&app] { app.start_clicking(); });
  root.command("varnoll_stop_clicking", [&app] { app.stop_clicking(); });
  // glow_loop uses this stored path to light the ring while clicking runs, and skips the button as
  // long as the path is empty.
  app.btn_start = make(root, "button", crow,
                       style::green_button() + tk::Words{"-command", "varnoll_start_clicking"});
  root.pack(app.btn_start, {"-side", "left", "-padx", ui::pad(0, 8)});
  // The play button of the macro group uses the same key; one text may serve several widgets.
  app.widgets.emplace_back(app.btn_start, "start");
  app.btn_stop = make(root, "button", crow,
                      style::red_button() + tk::Words{"-command", "varnoll_stop_clicking"});
  root.pack(app.btn_stop, {"-side", "left"});
  app.widgets.emplace_back(app.btn_stop, "stop");

  std::string strow = ui::row(root, xf, {"-fill", "x", "-pady", ui::pad(10, 0)});
  root.pack(app.lbl(strow, "status"), {"-side", "left"});
  app.status_lbl = make(root, "label", strow,
                        {"-text", "", "-bg", SUR, "-fg", GOLD,
                         "-font", tk::font("Segoe UI", 11, "bold")});
  root.pack(app.status_lbl, {"-side", "left", "-padx", ui::px(10)});
}

void ui::build_stats_card(Varnoll& app, const std::string& g_click) {
  tk::Root& root = app.root;
  // Without an explanation key the card has no "?" strip.
  std::string tf = app.section(g_click, "sec_stats");
  std::string g1 = ui::row(root, tf, {"-fill", "x"});
  root.pack(app.lbl(g1, "clicks"), {"-side", "left"});
  // The starting text matches an idle count; the path is kept so the number can be replaced later.
  app.clicks_lbl = counter(root, g1, "0");
  root.pack(app.clicks_lbl, {"-side", "left", "-padx", ui::px(10)});
  std::string g2 = ui::row(root, tf, {"-fill", "x", "-pady", ui::pad(4, 0)});
  root.pack(app.lbl(g2, "runtime"), {"-side", "left"});
  app.runtime_lbl = counter(root, g2, "00:00:00");
  root.pack(app.runtime_lbl, {"-side", "left", "-padx", ui::px(10)});
}

void ui::build_footer(Varnoll& app) {
  tk::Root& root = app.root;
  // The wrap width is in pixels scaled to the display, so a long hint breaks into lines instead of
  // widening the window.
  app.hint_lbl = make(root, "label", app.body,
                      {"-text", "", "-bg", BG, "-fg", MUTED, "-font", tk::font("Segoe UI", 8),
                       "-wraplength", ui::px(480), "-justify", "left"});
  root.pack(app.hint_lbl, {"-fill", "x", "-padx", ui::px(16), "-pady", ui::pad(2, 4)});
  // apply_language sets this label directly, outside the loop that tolerates failures, so the
  // footer must be built before the first language pass.
  app.copyright_lbl = make(root, "label", app.body,
                           {"-text", "", "-bg", BG, "-fg", GOLD,
                            "-font", tk::font("Segoe UI", 9, "bold")});
  root.pack(app.copyright_lbl, {"-pady", ui::pad(2, 12)});
}
