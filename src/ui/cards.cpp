// Card builders, captions and the explanation dialog.
#include <cmath>
#include <string_view>

#include "gcc_false_alarms.h"
#include "core/varnoll.h"
#include "ui/build.h"

using ui::operator+;

namespace {

// Tk class of the explanation dialogs: lets the close command find them.
constexpr std::string_view INFO_CLASS = "VarnollInfo";

// Builds the two kinds of framed card, the registered captions and the modal explanation dialog.
// section and group differ only in the CardLook they fill in; make_card turns it into widgets,
// enters the frame with its text key in the registry that apply_language walks, and wires the "?"
// button to show_info. show_info fills and centres a toplevel, then takes the grab either at once
// or later from event bindings. The close command finds dialogs by their window class, so no
// dialog path is stored anywhere.
struct CardLook {
  tk::Words options;
  tk::Words pack;
  std::string_view strip_bg;
};

// Largest whole number not above a / 2.
int half_floor(int a) { return static_cast<int>(std::floor(a / 2.0)); }

// Both card kinds: the frame, its pack, its registry entry and, with an explanation key,
// the strip at the top that carries the "?" button.
std::string make_card(Varnoll& app, const std::string& parent, const std::string& key,
                      const std::string& info_key, const CardLook& look) {
  std::string card = ui::make(app.root, "labelframe", parent, look.options);
  app.root.pack(card, look.pack);
  // The frame is created without text; its caption appears when apply_language next walks this
  // registry.
  app.widgets.emplace_back(card, key);
  if (!info_key.empty()) {
    std::string strip = ui::make(app.root, "frame", card, {"-bg", look.strip_bg});
    app.root.pack(strip, {"-fill", "x"});
    // "info_time" becomes varnoll_info_info_time. The keys "close" and "grab" must stay unused, as
    // they would produce the names of the two shared dialog commands.
    std::string command = "varnoll_info_" + info_key;
    // The key is captured by value because the command runs long after this call has returned; app
    // is captured by reference and must outlive the command.
    app.root.command(command, [&app, info_key] { app.show_info(info_key); });
    std::string button = ui::make(
        app.root, "button", strip,
        {"-text", "?", "-command", command, "-bg", GOLD, "-fg", "#0b160b",
         "-font", tk::font("Segoe UI", 11, "bold"), "-bd", 0, "-width", 3, "-padx", ui::px(2),
         "-pady", 0, "-cursor", "hand2", "-activebackground", "#f0d070",
         "-activeforeground", "#0b160b"});
    app.root.pack(button, {"-side", "right"});
  }
  // The strip is already packed, so contents the caller packs from the top land below it.
  return card;
}

}  // namespace

std::string Varnoll::section(const std::string& parent, const std::string& key,
                             const std::string& info_key) {
  // The padding in the first list lies inside the frame, that in the second outside it. The strip
  // colour repeats -bg so that the strip blends into the card.
  CardLook look{{"-bg", SUR, "-fg", GOLD, "-font", tk::font("Segoe UI", 11, "bold"),
                 "-bd", ui::px(1), "-relief", "solid", "-labelanchor", "nw",
                 "-padx", ui::px(12), "-pady", ui::px(10)},
                {"-fill", "x", "-padx", ui::px(14), "-pady", ui::px(7)},
                SUR};
  return make_card(*this, parent, key, info_key, look);
}

std::string Varnoll::group(const std::string& parent, const std::string& key,
                           const std::string& info_key) {
  CardLook look{{"-bg", BG, "-fg", GL, "-font", tk::font("Segoe UI", 13, "bold"), "-bd", 0,
                 "-labelanchor", "nw", "-padx", ui::px(6), "-pady", ui::px(6),
                 "-highlightbackground", GOLD, "-highlightcolor", GOLD,
                 "-highlightthickness", ui::px(2)},
                {"-fill", "x", "-padx", ui::px(10), "-pady", ui::pad(10, 4)},
                BG};
  return make_card(*this, parent, key, info_key, look);
}

// The caller's options win over the default look. The label comes back registered but not packed,
// and has no text until the language is applied.
std::string Varnoll::lbl(const std::string& parent, const std::string& key, tk::Words kw) {
  tk::Words look{"-bg", SUR, "-fg", TEXT, "-font", tk::font("Segoe UI", 10)};
  tk::Words rest;
  // kw is read as name and value pairs; a last name without a value gets an empty one. Indexes 1,
  // 3 and 5 are the value slots of look, so reordering look means changing them too. For {"-fg",
  // MUTED, "-width", 6}, look[3] becomes MUTED and only the -width pair goes into rest.
  for (std::size_t i = 0; i < kw.size(); i += 2) {
    const std::string& name = kw[i].text();
    std::string value = i + 1 < kw.size() ? kw[i + 1].text() : std::string();
    if (name == "-bg")
      look[1] = value;
    else if (name == "-fg")
      look[3] = value;
    else if (name == "-font")
      look[5] = value;
    else
      rest = rest + tk::Words{name, value};
  }
  std::string label = ui::make(root, "label", parent, look + rest);
  widgets.emplace_back(label, key);
  return label;
}

namespace {

// The dialogs are modal, so at most one is open: closing means closing every one there is.
void close_info_dialogs(tk::Root& root) {
  // Only direct children of the main window are searched, which is why show_info creates its
  // dialog under ".".
  std::string children = root.eval({"winfo", "children", "."});
  std::string count = root.eval({"llength", children});
  for (int i = 0, n = std::stoi(count); i < n; ++i) {
    std::string w = root.eval({"lindex", children, i});
    // The list was taken before the loop, so a window in it may be gone by now, and asking Tk for
    // its class would then raise an error.
    if (root.exists(w) && root.eval({"winfo", "class", w}) == INFO_CLASS)
      root.eval({"destroy", w});
  }
}

// A local grab fails on X11 while the dialog is not yet viewable, so it is taken once the
// dialog shows (bound to <Map> and <Visibility>, which fire for its children too).
void grab_when_shown(tk::Root& root, const std::string& window) {
  if (!root.exists(window)) return;
  std::string dialog = root.eval({"winfo", "toplevel", window});
  // Events from a label or button inside the dialog arrive with that child as the window and are
  // dropped here.
  if (dialog != window || root.eval({"winfo", "viewable", dialog}) != "1") return;
  try {
    root.eval({"grab", "set", dialog});
  } catch (const tk::Error&) {
    return;  // the next <Visibility> tries again
  }
  root.eval({"focus", dialog});
  // An empty script removes a binding. This happens only after the grab succeeded, so a failed
  // attempt keeps both bindings for a retry.
  root.eval({"bind", dialog, "<Map>", ""});
  root.eval({"bind", dialog, "<Visibility>", ""});
}

void register_info_commands(tk::Root& root) {
  // Both commands are registered together, so finding one means both exist and a second dialog
  // adds nothing.
  if (!root.eval({"info", "commands", "varnoll_info_close"}).empty()) return;
  root.command("varnoll_info_close", [&root] { close_info_dialogs(root); });
  root.command("varnoll_info_grab", [&root](const std::vector<std::string>& args) {
    if (!args.empty()) grab_when_shown(root, args[0]);
  });
}

}  // namespace

void Varnoll::show_info(const std::string& info_key) {
  register_info_commands(root);
  // Tk accepts -class only at creation, and close_info_dialogs depends on it.
  std::string dlg = ui::make(root, "toplevel", ".", {"-class", INFO_CLASS});
  root.eval({"wm", "title", dlg, L("info")});
  root.configure(dlg, {"-bg", BG});
  root.eval({"wm", "transient", dlg, "."});
  root.eval({"wm", "resizable", dlg, 0, 0});

  std::string mark = ui::make(root, "label", dlg,
                              {"-text", "?", "-bg", BG, "-fg", GOLD,
                               "-font", tk::font("Segoe UI", 22, "bold")});
  root.pack(mark, {"-pady", ui::pad(14, 0)});
  std::string text = ui::make(root, "message", dlg,
                              {"-text", L(info_key), "-bg", BG, "-fg", TEXT,
                               "-font", tk::font("Segoe UI", 10), "-width", ui::px(420),
                               "-justify", "left"});
  root.pack(text, {"-padx", ui::px(20), "-pady", ui::px(12)});
  std::string close = ui::make(root, "button", dlg,
                               {"-text", L("close"), "-command", "varnoll_info_close",
                                "-bg", GREEN, "-fg", "#0b160b",
                                "-font", tk::font("Segoe UI", 10, "bold"), "-bd", 0,
                                "-width", 14, "-cursor", "hand2", "-activebackground", GL});
  root.pack(close, {"-pady", ui::pad(0, 16)});

  // Lets Tk compute the layout first; until then a new window reports a width and height of 1 and
  // would be centred wrongly.
  root.eval({"update", "idletasks"});
  auto number = [&](const char* query, const std::string& w) {
    return std::stoi(root.eval({"winfo", query, w}));
  };
  int px = number("x", "."), py = number("y", ".");
  int pw = number("width", "."), ph = number("height", ".");
  int w = number("width", dlg), h = number("height", dlg);
  // With the main window at 100 and 500 wide, a dialog 441 wide goes to 100 + floor(29.5) = 129. A
  // dialog wider by 41 moves left by 21, since the half is rounded down, not towards zero.
  int x = px + half_floor(pw - w), y = py + half_floor(ph - h);
  // GCC 12 -O3 takes this for an overlapping copy (gcc_false_alarms.h).
  VARNOLL_RESTRICT_ALARM_OFF
  root.eval({"wm", "geometry", dlg, "+" + std::to_string(x) + "+" + std::to_string(y)});
  VARNOLL_RESTRICT_ALARM_ON

  std::string grab = tk::list({"varnoll_info_grab", "%W"});
  root.eval({"bind", dlg, "<Map>", grab});
  root.eval({"bind", dlg, "<Visibility>", grab});
  // Called after the bindings are set, because success here clears them; in the other order they
  // would stay behind.
  grab_when_shown(root, dlg);
}
