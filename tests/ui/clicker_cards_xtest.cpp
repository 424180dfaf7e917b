// The click group: the clock card and the click-settings card, read back through Tk.
#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

// The look shared by the radio buttons and the check buttons. Each use appends its own -variable,
// -value or -command through with().
const Options SWITCH = {{"-bg", S(SUR)},
                        {"-fg", S(TEXT)},       {"-selectcolor", S(SUR2)},
                        {"-activebackground", S(SUR)}, {"-activeforeground", S(TEXT)}};
const Options ENTRY = {{"-bg", S(SUR2)},          {"-fg", S(TEXT)},
                       {"-justify", "center"},    {"-insertbackground", S(TEXT)},
                       {"-relief", "flat"}};
const Options ROW = {{"-bg", S(SUR)}};

// `base` is a copy, so shared constants such as ENTRY stay unchanged. The extra pairs go at the
// end and replace nothing: ENTRY's five plus two make seven. An option that is already in `base`
// would therefore stand in the list twice, not be overridden.
Options with(Options base, const Options& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Brings `w` into the visible part of the body.
void show(const std::string& w) {
  std::string canvas = parent(app().body);
  // Both positions shift together when the canvas scrolls, so the difference is the widget's
  // offset inside the body, whatever the scroll position is now.
  int y = winfo("rooty", w) - winfo("rooty", app().body);
  // yview moveto takes a fraction of the scrolled height, not pixels. The 40 leaves a margin above
  // the widget: in a body 1000 high, an offset of 540 gives 0.5. An offset of 20 gives -0.02,
  // which the next line raises to 0.
  double f = static_cast<double>(y - 40) / winfo("height", app().body);
  eval({canvas, "yview", "moveto", f < 0 ? 0.0 : f});
  // Lets Tk carry out the scroll now, so that screen positions read afterwards are the new ones.
  root().update();
}

}  // namespace

TEST(ClockCard, HasTheClockLineAndTheScheduleLine) {
  app();
  std::vector<std::string> rows = packed(by_key("sec_time"));
  // ASSERT rather than EXPECT, because the next line indexes rows 1 and 2 and must not run on a
  // shorter list.
  ASSERT_EQ(rows.size(), 3u);  // info strip, clock line, schedule line
  std::vector<std::string> line = packed(rows[1]), sched = packed(rows[2]);
  ASSERT_EQ(line.size(), 3u);
  ASSERT_EQ(sched.size(), 3u);
  EXPECT_EQ(line[0], by_key("clock"));
  EXPECT_EQ(line[1], app().clock_lbl);
  EXPECT_EQ(line[2], app().date_lbl);
  // The switch and the time field beside this caption have no key to look them up by. They are
  // found by position and identified below by the variable each is bound to.
  EXPECT_EQ(sched[1], by_key("sched"));
  check({
      {rows[1], ROW, {{"-fill", "x"}, {"-pady", "0"}}, "clock line"},
      {line[0], {}, {{"-side", "left"}, {"-padx", "0"}}, "clock caption"},
      {app().clock_lbl,
       {{"-bg", S(SUR)}, {"-fg", S(GOLD)}, {"-font", font("Consolas", 22, "bold")}},
       {{"-side", "left"}, {"-padx", "10"}},
       "clock"},
      {app().date_lbl,
       {{"-bg", S(SUR)}, {"-fg", S(MUTED)}, {"-font", font("Segoe UI", 10)}},
       {{"-side", "right"}},
       "date"},
      {rows[2], ROW, {{"-fill", "x"}, {"-pady", "8 0"}}, "schedule line"},
      {sched[0], with(SWITCH, {{"-variable", app().v_sched_on.name()}, {"-command", ""}, {"-text", ""}}),
       {{"-side", "left"}}, "schedule switch"},
      {sched[1], {{"-bg", S(SUR)}, {"-fg", S(TEXT)}}, {{"-side", "left"}}, "schedule caption"},
      {sched[2], with(ENTRY, {{"-textvariable", app().v_sched_time.name()}, {"-width", "8"}}),
       {{"-side", "left"}, {"-padx", "8"}}, "schedule time"},
  });
  // A radio button takes the same options as those checked above, so the class is what tells the
  // two apart.
  EXPECT_EQ(tk_class(sched[0]), "Checkbutton");
}

TEST(ClickSettingsCard, HasItsRowsOneUnderTheOther) {
  app();
  std::vector<std::string> rows = packed(by_key("sec_click"));
  // Everything below picks rows by index, so a row added to or removed from the card shifts those
  // indices as well as this count.
  ASSERT_EQ(rows.size(), 9u);  // strip, caption, irow, brow, prow, p1, p2, p3, lrow
  EXPECT_EQ(rows[1], by_key("interval"));
  const Options bold = {{"-font", font("Segoe UI", 10, "bold")}, {"-bg", S(SUR)}};
  check({
      {rows[1], bold, {{"-anchor", "w"}}, "interval caption"},
      {rows[2], ROW, {{"-fill", "x"}, {"-pady", "4 8"}}, "irow"},
      {rows[3], ROW, {{"-fill", "x"}, {"-pady", "3"}}, "brow"},
      {rows[4], ROW, {{"-fill", "x"}, {"-pady", "3"}}, "prow"},
      {rows[5], ROW, {{"-fill", "x"}, {"-pady", "0"}}, "p1"},
      {rows[6], ROW, {{"-fill", "x"}, {"-pady", "0"}}, "p2"},
      {rows[7], ROW, {{"-fill", "x"}, {"-pady", "4 0"}}, "p3"},
      {rows[8], ROW, {{"-fill", "x"}, {"-pady", "6 0"}}, "lrow"},
  });

  // Four cells, each a field over its unit, hours to milliseconds.
  std::vector<std::string> cells = packed(rows[2]);
  ASSERT_EQ(cells.size(), 4u);
  // The order is the expected order from left to right. Each entry pairs the variable its field
  // must be bound to with the key of the unit caption beneath.
  const std::pair<const tk::StringVar*, const char*> parts[] = {
      {&app().v_h, "h"}, {&app().v_m, "m"}, {&app().v_s, "s"}, {&app().v_ms, "ms"}};
  for (std::size_t i = 0; i < 4; ++i) {
    std::vector<std::string> cell = packed(cells[i]);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(cell[1], by_key(parts[i].second));
    check({
        {cells[i], ROW, {{"-side", "left"}, {"-padx", "0 12"}}, "cell"},
        {cell[0], with(ENTRY, {{"-textvariable", parts[i].first->name()}, {"-width", "6"}}),
         {{"-side", "top"}, {"-padx", "0"}, {"-pady", "0"}}, "interval field"},
        {cell[1], {{"-fg", S(MUTED)}, {"-font", font("Segoe UI", 9)}, {"-bg", S(SUR)}},
         {{"-side", "top"}}, "unit caption"},
    });
    // The pack options only state the intent to stack. This compares real screen positions, so the
    // unit must have ended up lower than its field.
    EXPECT_GT(winfo("rooty", cell[1]), winfo("rooty", cell[0]));
  }

  std::vector<std::string> brow = packed(rows[3]);
  // Comparing whole lists checks the number, the identity and the order of the widgets in one
  // step.
  EXPECT_EQ(brow, (std::vector<std::string>{by_key("button"), app().rb_left, app().rb_right}));
  std::vector<std::string> p2 = packed(rows[6]);
  ASSERT_EQ(p2.size(), 5u);
  std::vector<std::string> lrow = packed(rows[8]);
  ASSERT_EQ(lrow.size(), 4u);
  const Options muted_plain = {{"-bg", S(SUR)}, {"-fg", S(MUTED)}};
  const Options left = {{"-side", "left"}};
  // Radio buttons form a group by sharing a variable and differing in -value: rb_left and rb_right
  // share v_button, rb_cur and rb_fix share v_pos. A wrong variable name here would mean a button
  // that no longer excludes its partner.
  check({
      {brow[0], bold, left, "button caption"},
      {app().rb_left, with(SWITCH, {{"-variable", app().v_button.name()}, {"-value", "left"}}),
       {{"-side", "left"}, {"-padx", "12 2"}}, "rb_left"},
      {app().rb_right, with(SWITCH, {{"-variable", app().v_button.name()}, {"-value", "right"}}),
       {{"-side", "left"}, {"-padx", "12 2"}}, "rb_right"},
      {packed(rows[4]).at(0), bold, {{"-anchor", "w"}, {"-side", "top"}}, "position caption"},
      {app().rb_cur, with(SWITCH, {{"-variable", app().v_pos.name()}, {"-value", "cur"}}), left,
       "rb_cur"},
      {app().rb_fix, with(SWITCH, {{"-variable", app().v_pos.name()}, {"-value", "fix"}}), left,
       "rb_fix"},
      {p2[1], with(muted_plain, {{"-text", "X"}, {"-font", "TkDefaultFont"}}),
       {{"-side", "left"}, {"-padx", "8 2"}}, "X caption"},
      {p2[2], with(ENTRY, {{"-textvariable", app().v_x.name()}, {"-width", "6"}}), left, "X"},
      {p2[3], with(muted_plain, {{"-text", "Y"}, {"-font", "TkDefaultFont"}}),
       {{"-side", "left"}, {"-padx", "8 2"}}, "Y caption"},
      {p2[4], with(ENTRY, {{"-textvariable", app().v_y.name()}, {"-width", "6"}}), left, "Y"},
      {app().btn_getpos,
       {{"-bg", S(SUR2)}, {"-fg", S(GL)}, {"-activebackground", S(GREEN)}, {"-bd", "0"},
        {"-cursor", "hand2"}, {"-padx", "10"}, {"-pady", "3"}},
       {{"-side", "left"}, {"-padx", "24 0"}}, "btn_getpos"},
      {lrow[0], with(SWITCH, {{"-variable", app().v_limit_on.name()}, {"-command", ""}, {"-text", ""}}), left,
       "limit switch"},
      {lrow[1], {{"-bg", S(SUR)}, {"-fg", S(TEXT)}}, left, "limit caption"},
      {lrow[2], muted_plain, {{"-side", "left"}, {"-padx", "10 2"}}, "count caption"},
      {lrow[3], with(ENTRY, {{"-textvariable", app().v_limit_n.name()}, {"-width", "8"}}), left,
       "limit field"},
  });
  EXPECT_EQ(p2[0], app().rb_fix);
  EXPECT_EQ(packed(rows[5]), std::vector<std::string>{app().rb_cur});
  EXPECT_EQ(packed(rows[7]), std::vector<std::string>{app().btn_getpos});
  EXPECT_EQ(lrow[1], by_key("limit"));
  EXPECT_EQ(lrow[2], by_key("count"));
  // A button keeps its -command string even when no such Tcl command exists. Asking the
  // interpreter with "info commands" gives an empty result in that case, so this shows that the
  // button has something to call.
  std::string command = opt(app().btn_getpos, "-command");
  EXPECT_FALSE(eval({"info", "commands", command}).empty()) << command;
}

TEST(ClickSettingsCard, ChoicesFollowTheirVariablesAndCaptionsDoNotToggle) {
  app();
  // Starts from "left" so that the first click has to change the value; otherwise a click without
  // effect could pass.
  app().v_button.set("left");
  show(app().rb_right);
  click(app().rb_right);
  EXPECT_EQ(app().v_button.get(), "right");
  click(app().rb_left);
  EXPECT_EQ(app().v_button.get(), "left");

  show(by_key("limit"));
  app().v_limit_on.set(false);
  // The caption is a widget of its own beside the switch, so a click on it must leave the variable
  // false.
  click(by_key("limit"));
  EXPECT_FALSE(app().v_limit_on.get());
  // The switch is the first widget packed in the caption's row. Two clicks take the variable from
  // false to true and back, which leaves the limit off at the end.
  click(packed(parent(by_key("limit"))).at(0));
  EXPECT_TRUE(app().v_limit_on.get());
  click(packed(parent(by_key("limit"))).at(0));
  EXPECT_FALSE(app().v_limit_on.get());
  // Undoes the scrolling done by show() and leaves the body at its top.
  eval({parent(app().body), "yview", "moveto", 0});
}

TEST(ClockCard, ClockAndCounterFontsKeepEveryCharacterOneWidth) {
  // "Consolas" reaches Linux through fontconfig's monospace alias; the digits must not
  // change the clock's width as they tick.
  for (const std::string& w : {app().clock_lbl, app().clicks_lbl, app().runtime_lbl}) {
    // The font is read back from the label, so the widths measured belong to what the widget
    // really uses.
    std::string f = opt(w, "-font");
    // The width of "0" in pixels is the reference, which is why "0" is missing from the list of
    // characters below.
    int zero = std::stoi(eval({"font", "measure", f, "0"}));
    for (const char* c : {"1", "2", "3", "4", "5", "6", "7", "8", "9", ":", "-"})
      EXPECT_EQ(std::stoi(eval({"font", "measure", f, c})), zero) << f << " '" << c << "'";
  }
}
