// Helpers shared by the files that build the main window: widget creation and the option
// sets that many widgets of the window share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/tables.h"
#include "tk/tk.h"

class Varnoll;

namespace ui {

// The steps of Varnoll::build_ui that live in files of their own.
// The click group card with the clock card and the click-settings card; returns the group.
std::string build_click_group(Varnoll& app);
void build_control_card(Varnoll& app, const std::string& g_click);
// The macro group card, in `body` after the click group.
void build_macro_group(Varnoll& app);
void build_stats_card(Varnoll& app, const std::string& g_click);
void build_footer(Varnoll& app);

// Makes a widget with the Tk command `kind` ("label", "ttk::combobox") as a fresh child of
// `parent`; returns its path.
std::string make(tk::Root& root, std::string_view kind, const std::string& parent,
                 const tk::Words& options = {});

// A plain row frame on a section card, packed with `pack`; returns its path.
std::string row(tk::Root& root, const std::string& parent, const tk::Words& pack);

// `a` followed by `b`: an option set plus the options given where the widget is made.
tk::Words operator+(tk::Words a, const tk::Words& b);

// A Tcl list of any number of words, as text (tk::list takes a fixed list).
std::string list_of(tk::Root& root, const tk::Words& elements);

// The hotkey names of FKEYS in their order, as a Tcl list for a choice list's values.
std::string fkey_names(tk::Root& root);

// The UTF-8 text of a path, as Tk takes file names.
std::string utf8(const std::filesystem::path& path);

// Every size in pixels that the layout gives is one of a 96 dpi display; px scales it to
// the display's dots per inch, as Tk scales the fonts' points, so that at 96 dpi it is the
// size itself and at 144 dpi half as large again. The display's figure is read once, by
// read_display_scale at the start of the build.
void read_display_scale(tk::Root& root);
int px(int n);
// A pair (before, after) for -padx or -pady, each scaled.
std::string pad(int before, int after);

// Width of the glow ring around a lit start, record or play button, at 96 dpi.
inline constexpr int GLOW_RING = 3;

namespace style {

// Checkbutton or Radiobutton on a section card.
inline tk::Words card_switch() {
  return {"-bg", SUR, "-fg", TEXT, "-selectcolor", SUR2, "-activebackground", SUR,
          "-activeforeground", TEXT};
}

// Entry on a card.
inline tk::Words card_entry() {
  return {"-bg", SUR2, "-fg", TEXT, "-justify", "center", "-insertbackground", TEXT,
          "-relief", "flat"};
}

inline tk::Words small_button() {
  return {"-text", "", "-bg", SUR2, "-fg", GL, "-activebackground", GREEN, "-bd", 0,
          "-cursor", "hand2"};
}

inline tk::Words green_button() {
  return {"-text", "", "-bg", GREEN, "-fg", "#0b160b", "-font", tk::font("Segoe UI", 12, "bold"),
          "-bd", 0, "-width", 12, "-cursor", "hand2", "-activebackground", GL};
}

inline tk::Words red_button() {
  return {"-text", "", "-bg", "#b85c5c", "-fg", "#160b0b",
          "-font", tk::font("Segoe UI", 12, "bold"), "-bd", 0, "-width", 12,
          "-cursor", "hand2", "-activebackground", "#d47a7a"};
}

}  // namespace style
}  // namespace ui
