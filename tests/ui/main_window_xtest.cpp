// The main window frame: size, header, scrolling body and the mouse wheel.
#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

// Read from the widget tree, as the parent of the body.
std::string canvas() { return parent(app().body); }

// The canvas coordinate at the top edge of the view, which is the number of pixels scrolled past.
// Tk answers with a decimal such as "120.0", so the text is read as a double and then cut to int.
int top_offset() { return static_cast<int>(std::stod(eval({canvas(), "canvasy", 0}))); }

// The expected size is passed apart from the request because the two may differ: "300x300" ends at
// 580 by 640, the minimum.
void set_geometry(const std::string& g, int w, int h) {
  eval({"wm", "geometry", ".", g});
  // The window manager applies the size later, so the events are pumped until it has arrived.
  pump_until([&] { return winfo("width", ".") == w && winfo("height", ".") == h; });
  // The body takes the canvas width in a further step after the resize. Measuring before that
  // would read the old layout.
  pump_until([&] { return winfo("width", canvas()) == winfo("width", app().body); }, 2);
}

// Scrolls to the middle of the body so that a few units either way stay inside it.
int to_middle() {
  double body = winfo("height", app().body), shown = winfo("height", canvas());
  // With a body of 1000 pixels and 600 shown, this is 400 / 2 / 1000 = 0.2, which leaves 200
  // hidden above and 200 below. If the whole body fits, the view stays at the top.
  eval({canvas(), "yview", "moveto", (body - shown) / 2 / body});
  root().update();
  // The offset is read back, not calculated, so Tk's rounding is already in it.
  return top_offset();
}

// Where Tk's own scrolling by `n` units from the middle ends.
int middle_plus_units(int n) {
  // Starting from the middle makes the result independent of where the view was before.
  to_middle();
  // A negative `n` scrolls up. The result serves as the expected value for the wheel, so the tests
  // need no pixel size of their own.
  eval({canvas(), "yview", "scroll", n, "units"});
  root().update();
  return top_offset();
}

// Both operands go to the middle first, so it does not matter which one is evaluated first. The
// result is 0 if the body fits into the view, which the wheel tests rule out before they go on.
int unit_pixels() { return middle_plus_units(1) - to_middle(); }

}  // namespace

TEST(MainWindow, OpensAt600By820AndKeepsItsMinimum) {
  app();
  EXPECT_EQ(winfo("width", "."), 600);
  EXPECT_EQ(winfo("height", "."), 820);
  EXPECT_EQ(opt(".", "-bg"), BG);
  // Tk gives the two numbers as one text, width first.
  EXPECT_EQ(eval({"wm", "minsize", "."}), "580 640");
  EXPECT_EQ(eval({"wm", "resizable", "."}), "1 1");
  // No icon beside the test program: Tk's default icon, and no error.
  set_geometry("300x300", 580, 640);
  // A request below the minimum is raised to it in both directions.
  EXPECT_EQ(winfo("width", "."), 580);
  EXPECT_EQ(winfo("height", "."), 640);
  set_geometry("600x820", 600, 820);
}

TEST(MainWindow, HeaderHasTitleAtTheLeftAndFlagsAboveTheSwitchAtTheRight) {
  app();
  // The frames of the header are reached by walking up from a known label.
  std::string titlebox = parent(app().title_lbl);
  std::string head = parent(titlebox);
  // The window itself has two packed children, the header and the frame around the canvas, so the
  // header stays outside of what scrolls.
  EXPECT_EQ(packed("."), (std::vector<std::string>{head, parent(canvas())}));
  expect_options(head, {{"-bg", std::string(BG)}}, "head");
  expect_pack(head, {{"-fill", "x"}, {"-padx", "14"}, {"-pady", "12 2"}, {"-side", "top"}}, "head");
  expect_pack(titlebox, {{"-side", "left"}}, "titlebox");
  expect_options(app().title_lbl,
                 {{"-bg", std::string(BG)},
                  {"-fg", std::string(GL)},
                  {"-font", font("Segoe UI", 18, "bold")}},
                 "title");
  expect_options(app().subtitle_lbl,
                 {{"-bg", std::string(BG)},
                  {"-fg", std::string(GOLD)},
                  {"-font", font("Segoe UI", 10, "italic")}},
                 "subtitle");
  EXPECT_EQ(packed(titlebox), (std::vector<std::string>{app().title_lbl, app().subtitle_lbl}));
  for (const std::string& l : packed(titlebox)) expect_pack(l, {{"-anchor", "w"}}, "title line");

  // Any flag would lead to the same box; "de" is just the one used to find it.
  std::string langbox = parent(app().flag_widgets.at("de"));
  std::string rightbox = parent(langbox);
  EXPECT_EQ(parent(rightbox), head);
  expect_pack(rightbox, {{"-side", "right"}, {"-anchor", "ne"}}, "rightbox");
  std::vector<std::string> right = packed(rightbox);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0], langbox);
  expect_pack(langbox, {{"-side", "top"}, {"-anchor", "e"}}, "langbox");
  expect_pack(right[1], {{"-side", "top"}, {"-anchor", "e"}, {"-pady", "4 0"}}, "toprow");

  // Found through its variable, which also proves that the switch is linked to it.
  std::string sw = find_widget(".", "-variable", app().v_topmost.name());
  EXPECT_EQ(parent(sw), right[1]);
  EXPECT_EQ(tk_class(sw), "Checkbutton");
  expect_options(sw,
                 {{"-text", ""},
                  {"-bg", std::string(BG)},
                  {"-fg", std::string(TEXT)},
                  {"-selectcolor", std::string(SUR2)},
                  {"-activebackground", std::string(BG)},
                  {"-activeforeground", std::string(TEXT)}},
                 "switch");
  // The switch stands before its caption; both are packed to the left.
  EXPECT_EQ(packed(right[1]), (std::vector<std::string>{sw, by_key("topmost")}));
  for (const std::string& w : packed(right[1])) expect_pack(w, {{"-side", "left"}}, "toprow");

  // As laid out: title at the left; flags at the top right; the switch row under them.
  EXPECT_LT(winfo("rootx", app().title_lbl) + winfo("width", app().title_lbl),
            winfo("rootx", langbox));
  // The row starts at or below the lower edge of the flags, so they can't overlap.
  EXPECT_GE(winfo("rooty", right[1]), winfo("rooty", langbox) + winfo("height", langbox));
  // 14 is the header's -padx. rootx counts from the edge of the screen, so the sum equals the
  // window width when the window stands at x = 0.
  EXPECT_EQ(winfo("rootx", rightbox) + winfo("width", rightbox) + 14, winfo("width", "."));
}

TEST(MainWindow, OnX11FieldsButtonsAndSwitchesHaveNoFocusRingAsOnWindows) {
  app();
  // The defaults compared here belong to Tk on X11, so another windowing system ends the test.
  ASSERT_EQ(eval({"tk", "windowingsystem"}), "x11");
  // Tk gives these classes a focus ring by default on X11, so a 0 means that it has been taken
  // away. Fields, buttons, a radio button and switches are all represented.
  for (const std::string& w :
       {find_widget(app().body, "-textvariable", app().v_x.name()), app().btn_stop,
        app().btn_getpos, app().rb_left, find_widget(".", "-variable", app().v_topmost.name()),
        find_widget(app().body, "-variable", app().v_limit_on.name())})
    EXPECT_EQ(opt(w, "-highlightthickness"), "0") << w << " " << tk_class(w);
  // Those that set a ring of their own keep it.
  EXPECT_EQ(opt(app().flag_widgets.at("de"), "-highlightthickness"), "2");
  EXPECT_EQ(opt(by_key("grp_click"), "-highlightthickness"), "2");
}

TEST(MainWindow, BodyIsACanvasWindowWithTheCardsInOrder) {
  app();
  std::string c = canvas();
  std::string wrap = parent(c);
  EXPECT_EQ(tk_class(c), "Canvas");
  // With a -yscrollincrement of 0, Tk scrolls by a tenth of the visible height per unit, so a unit
  // depends on the window size.
  expect_options(c, {{"-bg", std::string(BG)}, {"-highlightthickness", "0"},
                     {"-yscrollincrement", "0"}}, "canvas");
  expect_pack(wrap, {{"-fill", "both"}, {"-expand", "1"}}, "wrap");
  std::vector<std::string> in_wrap = packed(wrap);
  ASSERT_EQ(in_wrap.size(), 2u);
  std::string vsb = in_wrap[0];  // packed first: it keeps its width
  EXPECT_EQ(in_wrap[1], c);
  EXPECT_EQ(tk_class(vsb), "Scrollbar");
  EXPECT_EQ(opt(vsb, "-orient"), "vertical");
  // The link has two halves: the scrollbar moves the canvas, and the canvas tells the scrollbar
  // what it shows. tk::list builds the expected text with Tcl's own quoting.
  EXPECT_EQ(opt(vsb, "-command"), tk::list({c, "yview"}));
  EXPECT_EQ(opt(c, "-yscrollcommand"), tk::list({vsb, "set"}));
  expect_pack(vsb, {{"-side", "right"}, {"-fill", "y"}}, "vsb");
  expect_pack(c, {{"-side", "left"}, {"-fill", "both"}, {"-expand", "1"}}, "canvas");

  std::vector<std::string> items = words_of(eval({c, "find", "all"}));
  // The body is the sole item, so the bounding box of "all" is that of the body.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(eval({c, "type", items[0]}), "window");
  EXPECT_EQ(eval({c, "itemcget", items[0], "-window"}), app().body);
  EXPECT_EQ(eval({c, "itemcget", items[0], "-anchor"}), "nw");
  // With the "nw" anchor at the origin, a place in the body is the same number in canvas
  // coordinates. The scroll arithmetic of these tests relies on that.
  EXPECT_EQ(eval({c, "coords", items[0]}), "0.0 0.0");
  EXPECT_EQ(opt(app().body, "-bg"), BG);

  EXPECT_EQ(packed(app().body),
            (std::vector<std::string>{app().desc_lbl, by_key("grp_click"), by_key("grp_macro"),
                                      app().hint_lbl, app().copyright_lbl}));
  EXPECT_EQ(packed(by_key("grp_click")),
            (std::vector<std::string>{by_key("sec_time"), by_key("sec_click"),
                                      by_key("sec_ctrl"), by_key("sec_stats")}));
  expect_options(app().desc_lbl,
                 {{"-bg", std::string(BG)},
                  {"-fg", std::string(MUTED)},
                  {"-font", font("Segoe UI", 9)},
                  {"-wraplength", "490"},
                  {"-justify", "left"}},
                 "desc");
  expect_pack(app().desc_lbl, {{"-fill", "x"}, {"-padx", "16"}, {"-pady", "6 2"}}, "desc");
}

TEST(MainWindow, BodyFollowsTheCanvasWidthAndItsOwnHeight) {
  app();
  // A wider, a smaller and finally the opening size, so the window is left as it was found.
  for (auto [w, h] : {std::pair{700, 820}, std::pair{580, 700}, std::pair{600, 820}}) {
    SCOPED_TRACE(w);
    set_geometry(std::to_string(w) + "x" + std::to_string(h), w, h);
    EXPECT_EQ(winfo("width", app().body), winfo("width", canvas()));
    // The first packed child of the frame is the scrollbar. Together with the canvas it fills the
    // width without a gap.
    EXPECT_EQ(winfo("width", canvas()) + winfo("width", packed(parent(canvas()))[0]), w);
    EXPECT_EQ(opt(app().desc_lbl, "-wraplength"), "490");
    // The body keeps the height it asks for and is not stretched or cut to the height of the
    // canvas.
    EXPECT_EQ(winfo("height", app().body), winfo("reqheight", app().body));
    EXPECT_EQ(opt(canvas(), "-scrollregion"), eval({canvas(), "bbox", "all"}));
    std::vector<std::string> region = words_of(opt(canvas(), "-scrollregion"));
    ASSERT_EQ(region.size(), 4u);
    // The region is left, top, right, bottom. The top is at 0, so the bottom equals the height of
    // the body.
    EXPECT_EQ(std::stoi(region[3]), winfo("height", app().body));
  }
}

TEST(MouseWheel, ScrollsWholeUnitsCutTowardZeroFromAnyWidget) {
  app();
  // A lower window, so that part of the body is hidden and there is something to scroll.
  set_geometry("600x640", 600, 640);
  int unit = unit_pixels();
  ASSERT_GT(unit, 0);
  std::string entry = find_widget(app().body, "-textvariable", app().v_ms.name());
  struct Case {
    int delta, units;
  };
  // A notch is 120, and a positive delta scrolls up. 300 / 120 = 2.5 is cut to 2, giving -2 units;
  // -119 gives 0, where rounding down would already scroll by one.
  const Case cases[] = {{120, -1}, {-120, 1}, {240, -2}, {300, -2}, {-300, 2},
                        {60, 0},   {-60, 0},  {119, 0},  {-119, 0}};
  // Two of the targets are in the header: the wheel scrolls the body wherever in the window the
  // event arrives.
  for (const std::string& target : {canvas(), app().title_lbl, entry, app().body,
                                    app().flag_widgets.at("en")}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(target + " delta " + std::to_string(c.delta));
      // Worked out first because it moves the view itself; the view then returns to the middle
      // before the event.
      int expected = middle_plus_units(c.units);
      to_middle();
      eval({"event", "generate", target, "<MouseWheel>", "-delta", c.delta});
      root().update();
      EXPECT_EQ(top_offset(), expected);
    }
  }
  // Small notches leave no remainder behind.
  int before = to_middle();
  // Together the five make 300, which would scroll two units if the remainders were added up.
  for (int i = 0; i < 5; ++i) eval({"event", "generate", canvas(), "<MouseWheel>", "-delta", 60});
  root().update();
  EXPECT_EQ(top_offset(), before);
  set_geometry("600x820", 600, 820);
}

TEST(MouseWheel, RealWheelNotchesScrollTheBodyAndNotTheHeader) {
  app();
  set_geometry("600x640", 600, 640);
  ASSERT_GT(unit_pixels(), 0);
  // Kept for comparison, since the header must stay where it is while the body moves.
  int header_y = winfo("rooty", app().title_lbl);
  int x = winfo("rootx", canvas()) + 100, y = winfo("rooty", canvas()) + 200;
  pointer_to(x, y);
  // On X11 the wheel arrives as mouse buttons, 4 for up and 5 for down.
  for (auto [button, units] : {std::pair{4, -1}, std::pair{5, 1}, std::pair{5, 1}}) {
    SCOPED_TRACE(button);
    int expected = middle_plus_units(units);
    int before = to_middle();
    click_at(x, y, button);
    // Waits for the first movement, because a real notch passes through the X server and does not
    // act at once.
    ASSERT_TRUE(pump_until([&] { return top_offset() != before; }, 5));
    // A little more time, so that a second scroll from the same notch would be noticed below.
    pump_for(0.05);
    EXPECT_EQ(top_offset(), expected);
    EXPECT_EQ(winfo("rooty", app().title_lbl), header_y);
  }
  set_geometry("600x820", 600, 820);
}

TEST(MouseWheel, ReachesTheBodyFromAnOpenExplanation) {
  app();
  set_geometry("600x640", 600, 640);
  ASSERT_GT(unit_pixels(), 0);
  app().show_info("info_time");
  std::string dlg;
  // The dialog is its own toplevel. The frames of the main window are children of "." as well, but
  // their toplevel is ".".
  for (const std::string& w : children("."))
    if (eval({"winfo", "toplevel", w}) == w) dlg = w;
  ASSERT_FALSE(dlg.empty());
  // A delta of -240 is two notches down, hence two units.
  int expected = middle_plus_units(2);
  to_middle();
  // Sent to a widget inside the dialog, not to the dialog itself. at() throws if fewer than two
  // are packed.
  eval({"event", "generate", packed(dlg).at(1), "<MouseWheel>", "-delta", -240});
  root().update();
  EXPECT_EQ(top_offset(), expected);
  eval({"destroy", dlg});
  set_geometry("600x820", 600, 820);
}

// Real wheel notches over each hotkey list and the saved-macro list reach the page's wheel
// handler and leave the list's choice as it was (Tk's combobox would step through its
// values, and each of these stands between two others).
TEST(MouseWheel, OverAListKeepsItsChoice) {
  app();
  set_geometry("600x640", 600, 640);
  // "b" has a neighbour on either side, so a step in either direction would change the choice.
  app().root.configure(app().macro_combo, {"-values", tk::list({"a", "b", "c"})});
  app().v_macro_sel.set("b");
  eval({"set", "::wheels", 0});
  // The trace adds arguments of its own to the call, and `args` accepts any number of them.
  eval({"proc", "::count_wheel", "args", "incr ::wheels"});
  // Counts the calls of the page's wheel handler as they begin, without changing what it does.
  eval({"trace", "add", "execution", "varnoll_wheel", "enter", "::count_wheel"});
  const std::pair<std::string, tk::StringVar*> lists[] = {
      {app().cb_hotkey, &app().v_hotkey},
      {app().cb_hotkey_rec, &app().v_hotkey_rec},
      {app().cb_hotkey_play, &app().v_hotkey_play},
      {app().macro_combo, &app().v_macro_sel}};
  for (const auto& [list, var] : lists) {
    for (int button : {4, 5}) {
      SCOPED_TRACE(list + " button " + std::to_string(button));
      // Read again for both buttons, so a failure with one does not spoil the comparison for the
      // other.
      const std::string before = var->get();
      // The list in the middle of the view (as far as the body allows), the pointer on it.
      const double body = winfo("height", app().body), shown = winfo("height", canvas());
      const double y_in_body = winfo("rooty", list) - winfo("rooty", app().body);
      eval({canvas(), "yview", "moveto", (y_in_body - shown / 2) / body});
      pump_for(0.05);
      // Read before the click, so that a larger number can come from this notch.
      const int wheels = std::stoi(eval({"set", "::wheels"}));
      click_at(winfo("rootx", list) + winfo("width", list) / 2,
               winfo("rooty", list) + winfo("height", list) / 2, button);
      // Without this wait an unchanged choice would prove nothing, as the notch might not have
      // arrived yet.
      ASSERT_TRUE(pump_until([&] { return std::stoi(eval({"set", "::wheels"})) > wheels; }, 5));
      EXPECT_EQ(var->get(), before);
      // The widget is asked as well as the variable, so a difference between the two would be
      // seen.
      EXPECT_EQ(eval({list, "get"}), before);
    }
  }
  // Removed with the same arguments it was added with, as Tcl needs them to find the trace.
  eval({"trace", "remove", "execution", "varnoll_wheel", "enter", "::count_wheel"});
  app().v_macro_sel.set("");
  app().root.configure(app().macro_combo, {"-values", ""});
  set_geometry("600x820", 600, 820);
}
