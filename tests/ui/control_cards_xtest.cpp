// The control card, the statistics card and the footer, read back through Tk.
#include <algorithm>

#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

// Both counters must look alike, so clicks_lbl and runtime_lbl are checked against this one set.
const Options COUNTER = {{"-bg", S(SUR)}, {"-fg", S(GL)}, {"-font", font("Consolas", 14, "bold")}};

}  // namespace

TEST(ControlCard, HasTheHotkeyListTheTwoButtonsAndTheStatusLine) {
  app();
  std::vector<std::string> rows = packed(by_key("sec_ctrl"));
  ASSERT_EQ(rows.size(), 4u);  // info strip, hkrow, crow, strow
  // Equality of whole lists also fails on an extra widget in the row or on two that have changed
  // places.
  EXPECT_EQ(packed(rows[1]), (std::vector<std::string>{by_key("hotkey"), app().cb_hotkey}));
  EXPECT_EQ(packed(rows[2]), (std::vector<std::string>{app().btn_start, app().btn_stop}));
  EXPECT_EQ(packed(rows[3]), (std::vector<std::string>{by_key("status"), app().status_lbl}));
  check({
      {rows[1], {{"-bg", S(SUR)}}, {{"-fill", "x"}, {"-pady", "0 8"}}, "hkrow"},
      {by_key("hotkey"), {}, {{"-side", "left"}}, "hotkey caption"},
      {app().cb_hotkey,
       {{"-textvariable", app().v_hotkey.name()}, {"-width", "6"}, {"-state", "readonly"}},
       {{"-side", "left"}, {"-padx", "10"}},
       "cb_hotkey"},
      {rows[2], {{"-bg", S(SUR)}}, {{"-fill", "x"}, {"-pady", "0"}}, "crow"},
      {app().btn_start, GREEN_BUTTON, {{"-side", "left"}, {"-padx", "0 8"}}, "btn_start"},
      {app().btn_stop, RED_BUTTON, {{"-side", "left"}, {"-padx", "0"}}, "btn_stop"},
      {rows[3], {{"-bg", S(SUR)}}, {{"-fill", "x"}, {"-pady", "10 0"}}, "strow"},
      {by_key("status"), {}, {{"-side", "left"}}, "status caption"},
      {app().status_lbl,
       {{"-bg", S(SUR)}, {"-font", font("Segoe UI", 11, "bold")}},  // fg: the status's own
       {{"-side", "left"}, {"-padx", "10"}},
       "status_lbl"},
  });
  // This is the class name of the themed Tk combobox. It is configured through a ttk style, which
  // is why no colours are listed for it above.
  EXPECT_EQ(tk_class(app().cb_hotkey), "TCombobox");
  // Names of FKEYS in table order; the hotkey assignment leaves out the keys taken.
  std::vector<std::string> values = words_of(opt(app().cb_hotkey, "-values"));
  // Position in FKEYS, carried from one value to the next and never moved back; that is what turns
  // the search into a check of order.
  std::size_t next = 0;
  // Gaps are allowed, steps back are not. With a table A, B, C, D, the values A, C stop at 0 and 2
  // and pass. For C, A the search for A starts at 2, runs to the end and fails, and so does each
  // value after it.
  for (const std::string& v : values) {
    while (next < FKEYS.size() && FKEYS[next].first != v) ++next;
    EXPECT_LT(next, FKEYS.size()) << v << " out of order or no F-key";
  }
  EXPECT_NE(std::find(values.begin(), values.end(), app().v_hotkey.get()), values.end());
  // The text the widget shows must agree with its variable, which tests the link made by
  // -textvariable from the widget's side.
  EXPECT_EQ(eval({app().cb_hotkey, "get"}), app().v_hotkey.get());
}

TEST(ControlCard, StartAndStopCallTheClickRun) {
  app();
  // Park the pointer over the header so the run's clicks land on nothing that acts.
  int x = winfo("rootx", app().subtitle_lbl) + 5, y = winfo("rooty", app().subtitle_lbl) + 5;
  pointer_to(x, y);
  // Set before the start, so that the run begins with 500 in the milliseconds field.
  app().v_ms.set("500");
  // "invoke" runs the button's command without a mouse click, so the pointer stays where it was
  // parked.
  eval({app().btn_start, "invoke"});
  // No events are pumped in between: the flag must already be set when the button's command
  // returns, and likewise cleared after the stop.
  EXPECT_TRUE(app().clicking.load());
  eval({app().btn_stop, "invoke"});
  EXPECT_FALSE(app().clicking.load());
  // Leaves the field at 100 instead of this test's 500.
  app().v_ms.set("100");
}

TEST(StatisticsCard, StandsLastInTheClickGroupWithItsTwoCounters) {
  app();
  std::vector<std::string> rows = packed(by_key("sec_stats"));
  ASSERT_EQ(rows.size(), 2u);  // no info strip
  EXPECT_EQ(packed(rows[0]), (std::vector<std::string>{by_key("clicks"), app().clicks_lbl}));
  EXPECT_EQ(packed(rows[1]), (std::vector<std::string>{by_key("runtime"), app().runtime_lbl}));
  check({
      {rows[0], {{"-bg", S(SUR)}}, {{"-fill", "x"}, {"-pady", "0"}}, "g1"},
      {rows[1], {{"-bg", S(SUR)}}, {{"-fill", "x"}, {"-pady", "4 0"}}, "g2"},
      {app().clicks_lbl, COUNTER, {{"-side", "left"}, {"-padx", "10"}}, "clicks_lbl"},
      {app().runtime_lbl, COUNTER, {{"-side", "left"}, {"-padx", "10"}}, "runtime_lbl"},
      {by_key("clicks"), {}, {{"-side", "left"}}, "clicks caption"},
      {by_key("runtime"), {}, {{"-side", "left"}}, "runtime caption"},
  });
  // Being last in packing order and lying lower on the screen are separate facts; the next line
  // checks the second against the control card.
  EXPECT_EQ(packed(by_key("grp_click")).back(), by_key("sec_stats"));
  EXPECT_GT(winfo("rooty", by_key("sec_stats")), winfo("rooty", by_key("sec_ctrl")));
}

TEST(Footer, HintAndNoticeCloseTheBody) {
  app();
  // The hint wraps at 480 pixels, while a -wraplength of 0 turns wrapping off for the notice.
  check({
      {app().hint_lbl,
       {{"-bg", S(BG)}, {"-fg", S(MUTED)}, {"-font", font("Segoe UI", 8)},
        {"-wraplength", "480"}, {"-justify", "left"}},
       {{"-fill", "x"}, {"-padx", "16"}, {"-pady", "2 4"}},
       "hint_lbl"},
      {app().copyright_lbl,
       {{"-bg", S(BG)}, {"-fg", S(GOLD)}, {"-font", font("Segoe UI", 9, "bold")},
        {"-wraplength", "0"}},
       {{"-fill", "none"}, {"-padx", "0"}, {"-pady", "2 12"}, {"-anchor", "center"}},
       "copyright_lbl"},
  });
  std::vector<std::string> body = packed(app().body);
  // The size is unsigned, so with fewer than two widgets the subtraction below would wrap round to
  // a huge index.
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body[body.size() - 2], app().hint_lbl);
  EXPECT_EQ(body.back(), app().copyright_lbl);
  // Compared with the program's constant here; the language tests compare the same label with the
  // text table.
  EXPECT_EQ(opt(app().copyright_lbl, "-text"), VARNOLL_COPYRIGHT);
}
