// The click group card with its first two cards: clock and schedule, click settings.
#include "core/varnoll.h"
#include "ui/build.h"

using ui::operator+;

namespace {

// Builds the click group: its frame, the clock and schedule card, and the click settings card.
// build_click_group is the entry point and calls one builder per block; the widgets are packed in
// call order, so that order is also the layout. Inputs are tied to the application's Tk variables
// by name, so user entries land there without any reading code here. Widgets that other code needs
// later are stored in app, and translated captions go into its registry through lbl or directly.
tk::Words bold10() { return {"-font", tk::font("Segoe UI", 10, "bold")}; }

void build_clock_card(Varnoll& app, const std::string& g_click) {
  tk::Root& root = app.root;
  std::string sf = app.section(g_click, "sec_time", "info_time");

  std::string r = ui::row(root, sf, {"-fill", "x"});
  root.pack(app.lbl(r, "clock"), {"-side", "left"});
  // Kept out of the registry, so a language change does not overwrite the time. The fixed-width
  // font keeps the label from shifting as digits change.
  app.clock_lbl = ui::make(root, "label", r,
                           {"-text", "--:--:--", "-bg", SUR, "-fg", GOLD,
                            "-font", tk::font("Consolas", 22, "bold")});
  root.pack(app.clock_lbl, {"-side", "left", "-padx", ui::px(10)});
  app.date_lbl = ui::make(root, "label", r,
                          {"-text", "", "-bg", SUR, "-fg", MUTED,
                           "-font", tk::font("Segoe UI", 10)});
  root.pack(app.date_lbl, {"-side", "right"});

  std::string srow = ui::row(root, sf, {"-fill", "x", "-pady", ui::pad(8, 0)});
  // The switch has no caption of its own; the registered label packed beside it carries the
  // translated text.
  std::string cb = ui::make(root, "checkbutton", srow,
                            ui::style::card_switch() + tk::Words{"-variable", app.v_sched_on.name()});
  root.pack(cb, {"-side", "left"});
  root.pack(app.lbl(srow, "sched", {"-bg", SUR}), {"-side", "left"});
  std::string time = ui::make(
      root, "entry", srow,
      ui::style::card_entry() + tk::Words{"-textvariable", app.v_sched_time.name(), "-width", 8});
  root.pack(time, {"-side", "left", "-padx", ui::px(8)});
}

void build_interval(Varnoll& app, const std::string& cf) {
  tk::Root& root = app.root;
  root.pack(app.lbl(cf, "interval", bold10()), {"-anchor", "w"});
  std::string irow = ui::row(root, cf, {"-fill", "x", "-pady", ui::pad(4, 8)});
  // Each pair joins the variable an entry edits with the text key of the unit shown under it. The
  // pointers refer to members of app, so the entries work on the application's own variables.
  const std::pair<tk::StringVar*, const char*> cells[] = {
      {&app.v_h, "h"}, {&app.v_m, "m"}, {&app.v_s, "s"}, {&app.v_ms, "ms"}};
  for (const auto& [var, key] : cells) {
    // A frame per unit lets the field and its caption stack vertically while the four cells stand
    // side by side.
    std::string cell = ui::make(root, "frame", irow, {"-bg", SUR});
    root.pack(cell, {"-side", "left", "-padx", ui::pad(0, 12)});
    std::string field = ui::make(
        root, "entry", cell,
        ui::style::card_entry() + tk::Words{"-textvariable", var->name(), "-width", 6});
    root.pack(field);
    root.pack(app.lbl(cell, key, {"-fg", MUTED, "-font", tk::font("Segoe UI", 9)}));
  }
}

// Buttons made with the same variable form one group: choosing one writes its value into var and
// clears the others. The result is neither packed nor registered; the caller does both.
std::string radio(Varnoll& app, const std::string& parent, const tk::StringVar& var,
                  const char* value) {
  return ui::make(app.root, "radiobutton", parent,
                  ui::style::card_switch() + tk::Words{"-variable", var.name(), "-value", value});
}

void build_button_choice(Varnoll& app, const std::string& cf) {
  tk::Root& root = app.root;
  std::string brow = ui::row(root, cf, {"-fill", "x", "-pady", ui::px(3)});
  root.pack(app.lbl(brow, "button", bold10()), {"-side", "left"});
  // "left" and "right" serve twice, as the value stored in v_button and, below, as the text key of
  // the caption. Renaming one use must not silently change the other.
  app.rb_left = radio(app, brow, app.v_button, "left");
  app.rb_right = radio(app, brow, app.v_button, "right");
  root.pack(app.rb_left, {"-side", "left", "-padx", ui::pad(12, 2)});
  app.widgets.emplace_back(app.rb_left, "left");
  root.pack(app.rb_right, {"-side", "left", "-padx", ui::pad(12, 2)});
  app.widgets.emplace_back(app.rb_right, "right");
}

void build_position_choice(Varnoll& app, const std::string& cf) {
  tk::Root& root = app.root;
  std::string prow = ui::row(root, cf, {"-fill", "x", "-pady", ui::px(3)});
  root.pack(app.lbl(prow, "position", bold10()), {"-anchor", "w"});

  std::string p1 = ui::row(root, cf, {"-fill", "x"});
  app.rb_cur = radio(app, p1, app.v_pos, "cur");
  root.pack(app.rb_cur, {"-side", "left"});
  app.widgets.emplace_back(app.rb_cur, "cur");

  // The fixed position gets its own row because its two coordinate fields follow the radio button
  // on the same line.
  std::string p2 = ui::row(root, cf, {"-fill", "x"});
  app.rb_fix = radio(app, p2, app.v_pos, "fix");
  root.pack(app.rb_fix, {"-side", "left"});
  app.widgets.emplace_back(app.rb_fix, "fix");
  // The axis letters are set directly and not registered, so they read the same in every language.
  for (auto [axis, var] : {std::pair{"X", &app.v_x}, std::pair{"Y", &app.v_y}}) {
    std::string caption = ui::make(root, "label", p2, {"-text", axis, "-bg", SUR, "-fg", MUTED});
    root.pack(caption, {"-side", "left", "-padx", ui::pad(8, 2)});
    std::string field = ui::make(
        root, "entry", p2,
        ui::style::card_entry() + tk::Words{"-textvariable", var->name(), "-width", 6});
    root.pack(field, {"-side", "left"});
  }

  std::string p3 = ui::row(root, cf, {"-fill", "x", "-pady", ui::pad(4, 0)});
  // Registered under a fixed name that the button below refers to; the two strings must match. The
  // lambda holds a reference, so app must outlive the command.
  root.command("varnoll_grab_position", [&app] { app.grab_position(); });
  app.btn_getpos = ui::make(root, "button", p3,
                            ui::style::small_button() +
                                tk::Words{"-command", "varnoll_grab_position", "-padx", ui::px(10),
                                          "-pady", ui::px(3)});
  // The larger left padding indents the button beneath the choice it belongs to.
  root.pack(app.btn_getpos, {"-side", "left", "-padx", ui::pad(24, 0)});
  app.widgets.emplace_back(app.btn_getpos, "getpos");
}

void build_limit(Varnoll& app, const std::string& cf) {
  tk::Root& root = app.root;
  std::string lrow = ui::row(root, cf, {"-fill", "x", "-pady", ui::pad(6, 0)});
  std::string cb2 = ui::make(root, "checkbutton", lrow,
                             ui::style::card_switch() + tk::Words{"-variable", app.v_limit_on.name()});
  root.pack(cb2, {"-side", "left"});
  root.pack(app.lbl(lrow, "limit", {"-bg", SUR}), {"-side", "left"});
  // Packed from the left like its neighbours, so the row reads switch, caption, count caption,
  // field in the order of the pack calls.
  root.pack(app.lbl(lrow, "count", {"-bg", SUR, "-fg", MUTED}),
            {"-side", "left", "-padx", ui::pad(10, 2)});
  std::string field = ui::make(
      root, "entry", lrow,
      ui::style::card_entry() + tk::Words{"-textvariable", app.v_limit_n.name(), "-width", 8});
  root.pack(field, {"-side", "left"});
}

}  // namespace

std::string ui::build_click_group(Varnoll& app) {
  // No explanation key is passed, so the group frame itself has no "?" strip; the two cards inside
  // it have their own.
  std::string g_click = app.group(app.body, "grp_click");
  build_clock_card(app, g_click);
  // The four builders below share this one card and stack their rows in it from top to bottom.
  std::string cf = app.section(g_click, "sec_click", "info_click");
  build_interval(app, cf);
  build_button_choice(app, cf);
  build_position_choice(app, cf);
  build_limit(app, cf);
  // Returned so that the caller can place further cards in the same group, as the control and
  // statistics builders take such a frame as their parent.
  return g_click;
}
