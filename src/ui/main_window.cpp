// The main window: set-up, header, scrolling body and the order of the whole build.
#include <cmath>

#include "core/paths.h"
#include "core/varnoll.h"
#include "ui/build.h"

using ui::operator+;

namespace {

// The icon file is Windows' .ico, which Tk on X11 cannot read as a bitmap; there the PNG
// drawn from the same picture serves. Any failure leaves Tk's default icon.
void set_icon(tk::Root& root) {
  try {
    root.eval({"wm", "iconbitmap", ".", ui::utf8(resource_path("icon.ico"))});
    return;
  } catch (const tk::Error&) {
  }
  try {
    std::string photo =
        root.eval({"image", "create", "photo", "-file", ui::utf8(resource_path("icon.png"))});
    root.eval({"wm", "iconphoto", ".", "-default", photo});
  } catch (const tk::Error&) {
  }
}

// Tk on X11 rings every entry, button and switch with a 1-pixel focus border, light grey
// when unfocused and black when focused, which Tk on Windows does not draw: on this dark
// window it reads as clutter and hides the focused field. X11 takes the Windows look.
void match_windows_look(tk::Root& root) {
  if (root.eval({"tk", "windowingsystem"}) != "x11") return;
  for (const char* kind : {"Entry", "Button", "Checkbutton", "Radiobutton"})
    root.eval({"option", "add", std::string("*") + kind + ".highlightThickness", 0,
               "widgetDefault"});
}

void setup_window(Varnoll& app) {
  match_windows_look(app.root);
  app.root.configure(".", {"-bg", BG});
  ui::read_display_scale(app.root);
  app.root.eval({"wm", "geometry", ".",
                 std::to_string(ui::px(600)) + "x" + std::to_string(ui::px(820))});
  app.root.eval({"wm", "minsize", ".", ui::px(580), ui::px(640)});
  set_icon(app.root);
}

// Title and subtitle; returns the box at the right that step 4 fills.
std::string build_header_left(Varnoll& app) {
  tk::Root& root = app.root;
  std::string head = ui::make(root, "frame", ".", {"-bg", BG});
  root.pack(head, {"-fill", "x", "-padx", ui::px(14), "-pady", ui::pad(12, 2)});
  std::string rightbox = ui::make(root, "frame", head, {"-bg", BG});
  root.pack(rightbox, {"-side", "right", "-anchor", "ne"});
  std::string titlebox = ui::make(root, "frame", head, {"-bg", BG});
  root.pack(titlebox, {"-side", "left"});
  app.title_lbl = ui::make(root, "label", titlebox,
                           {"-text", "", "-bg", BG, "-fg", GL,
                            "-font", tk::font("Segoe UI", 18, "bold")});
  root.pack(app.title_lbl, {"-anchor", "w"});
  app.subtitle_lbl = ui::make(root, "label", titlebox,
                              {"-text", "", "-bg", BG, "-fg", GOLD,
                               "-font", tk::font("Segoe UI", 10, "italic")});
  root.pack(app.subtitle_lbl, {"-anchor", "w"});
  return rightbox;
}

// Tk's combobox steps through its choices on the wheel: turning it to scroll the page would
// change a hotkey, or the macro that Delete removes, unseen. Without that class binding the
// wheel over a list scrolls the page like anywhere else.
void leave_lists_to_the_wheel(tk::Root& root) {
  const std::string sequences = root.eval({"bind", "TCombobox"});
  const int n = std::stoi(root.eval({"llength", sequences}));
  for (int i = 0; i < n; ++i) {
    const std::string sequence = root.eval({"lindex", sequences, i});
    if (sequence.find("MouseWheel") != std::string::npos ||
        sequence.find("Button-4") != std::string::npos ||
        sequence.find("Button-5") != std::string::npos)
      root.eval({"bind", "TCombobox", sequence, ""});
  }
}

// The canvas that shows `body`, its scroll bar and the three handlers.
void build_scroll_body(Varnoll& app) {
  tk::Root& root = app.root;
  std::string wrap = ui::make(root, "frame", ".", {"-bg", BG});
  root.pack(wrap, {"-fill", "both", "-expand", 1});
  std::string canvas = ui::make(root, "canvas", wrap, {"-bg", BG, "-highlightthickness", 0});
  std::string vsb = ui::make(root, "scrollbar", wrap,
                             {"-orient", "vertical", "-command", tk::list({canvas, "yview"})});
  root.configure(canvas, {"-yscrollcommand", tk::list({vsb, "set"})});
  root.pack(vsb, {"-side", "right", "-fill", "y"});
  root.pack(canvas, {"-side", "left", "-fill", "both", "-expand", 1});

  app.body = ui::make(root, "frame", canvas, {"-bg", BG});
  std::string win_id =
      root.eval({canvas, "create", "window", 0, 0, "-window", app.body, "-anchor", "nw"});

  root.command("varnoll_scroll_region", [&root, canvas] {
    root.configure(canvas, {"-scrollregion", root.eval({canvas, "bbox", "all"})});
  });
  root.eval({"bind", app.body, "<Configure>", "varnoll_scroll_region"});
  root.command("varnoll_body_width",
               [&root, canvas, win_id](const std::vector<std::string>& args) {
                 root.eval({canvas, "itemconfigure", win_id, "-width", args.at(0)});
               });
  root.eval({"bind", canvas, "<Configure>", tk::list({"varnoll_body_width", "%w"})});

  root.command("varnoll_wheel", [&app](const std::vector<std::string>& args) {
    app._wheel(std::stoi(args.at(0)));
  });
  root.eval({"bind", "all", "<MouseWheel>", tk::list({"varnoll_wheel", "%D"})});
  // Tk 8.6 on X11 reports each wheel notch as button 4 (away from the user) or 5.
  if (root.eval({"tk", "windowingsystem"}) == "x11") {
    root.eval({"bind", "all", "<Button-4>", tk::list({"varnoll_wheel", 120})});
    root.eval({"bind", "all", "<Button-5>", tk::list({"varnoll_wheel", -120})});
  }
  leave_lists_to_the_wheel(root);
}

// The flags and the always-on-top switch with its caption.
void build_header_right(Varnoll& app, const std::string& rightbox) {
  tk::Root& root = app.root;
  std::string langbox = ui::make(root, "frame", rightbox, {"-bg", BG});
  root.pack(langbox, {"-side", "top", "-anchor", "e"});
  for (const char* code : {"de", "en", "es"})
    root.pack(app.make_flag(langbox, code), {"-side", "left", "-padx", ui::px(2)});

  std::string toprow = ui::make(root, "frame", rightbox, {"-bg", BG});
  root.pack(toprow, {"-side", "top", "-anchor", "e", "-pady", ui::pad(4, 0)});
  root.command("varnoll_apply_topmost", [&app] { app.apply_topmost(); });
  std::string topmost = ui::make(
      root, "checkbutton", toprow,
      {"-variable", app.v_topmost.name(), "-command", "varnoll_apply_topmost", "-bg", BG,
       "-fg", TEXT, "-selectcolor", SUR2, "-activebackground", BG, "-activeforeground", TEXT});
  root.pack(topmost, {"-side", "left"});
  std::string caption =
      app.lbl(toprow, "topmost", {"-bg", BG, "-fg", MUTED, "-font", tk::font("Segoe UI", 9)});
  root.pack(caption, {"-side", "left"});
}

void build_description(Varnoll& app) {
  app.desc_lbl = ui::make(app.root, "label", app.body,
                          {"-text", "", "-bg", BG, "-fg", MUTED,
                           "-font", tk::font("Segoe UI", 9), "-wraplength", ui::px(490),
                           "-justify", "left"});
  app.root.pack(app.desc_lbl, {"-fill", "x", "-padx", ui::px(16), "-pady", ui::pad(6, 2)});
}

}  // namespace

void Varnoll::build_ui() {
  setup_window(*this);
  std::string rightbox = build_header_left(*this);
  build_scroll_body(*this);
  build_header_right(*this, rightbox);
  build_description(*this);
  std::string g_click = ui::build_click_group(*this);
  ui::build_control_card(*this, g_click);
  ui::build_macro_group(*this);
  ui::build_stats_card(*this, g_click);
  ui::build_footer(*this);
}

void Varnoll::_wheel(int delta) {
  // Cut toward zero: a notch smaller than 120 scrolls nothing, and nothing is carried over.
  int units = static_cast<int>(std::trunc(-delta / 120.0));
  std::string canvas = root.eval({"winfo", "parent", body});
  root.eval({canvas, "yview", "scroll", units, "units"});
}
