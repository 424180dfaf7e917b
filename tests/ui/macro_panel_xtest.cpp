// The macro group of the main window, read back through Tk and driven by real X input.
#include <algorithm>

#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

// The base options of btn_save, btn_load and btn_del. The delete button replaces two of them
// through with(), so a colour changed here does not reach its -fg or -activebackground.
const Options SMALL_BUTTON = {{"-bg", S(SUR2)}, {"-fg", S(GL)}, {"-activebackground", S(GREEN)},
                              {"-bd", "0"},     {"-cursor", "hand2"}};
// The empty -text belongs to a layout where the caption is a label of its own beside the switch.
// The empty -command means that a toggle runs no script and shows itself through the linked
// variable alone.
const Options SWITCH = {{"-bg", S(SUR)},         {"-fg", S(TEXT)}, {"-selectcolor", S(SUR2)},
                        {"-activebackground", S(SUR)}, {"-activeforeground", S(TEXT)},
                        {"-text", ""},           {"-command", ""}};
// The two caption styles differ in text colour and point size: reps and loop use the small muted
// one, the other row captions use this one.
const Options CAPTION = {{"-bg", S(SUR)}, {"-fg", S(TEXT)}, {"-font", font("Segoe UI", 10)}};
const Options SMALL_CAPTION = {{"-bg", S(SUR)}, {"-fg", S(MUTED)}, {"-font", font("Segoe UI", 9)}};

// Returns `base` with the entries of `more` put in place of those of the same name. Taking `base`
// by value keeps the shared constants unchanged. For example, with(SMALL_BUTTON, {{"-fg",
// "#d49a9a"}}) drops the S(GL) entry and ends with a single -fg. If `more` names an option twice,
// the later value wins.
Options with(Options base, const Options& more) {
  for (const auto& [name, value] : more) {
    // The conversion to std::string makes this a comparison of text, whatever string type the pair
    // holds.
    auto same = [&](const auto& o) { return std::string(o.first) == name; };
    // The old entry goes before the new one is added, so a table can't ask for two different
    // values of one option. The replaced option moves to the end of the list.
    base.erase(std::remove_if(base.begin(), base.end(), same), base.end());
    base.emplace_back(name, value);
  }
  return base;
}

// Looked up on each call, so no widget path is needed before a test has called app().
std::string g_macro() { return by_key("grp_macro"); }

// The plain surface inside the group card, below its strip with the "?" button.
std::string mf() {
  // In packing order, [0] is the strip and [1] the surface. Any other count gives an empty path
  // instead of an index out of range, and the tests that use the surface then fail on their own
  // checks.
  std::vector<std::string> inside = packed(g_macro());
  return inside.size() == 2 ? inside[1] : std::string();
}

// The rows from top to bottom. The tests address them by index, 0 for the record hotkey up to 8
// for the saved macros, so a row inserted in the middle shifts the indices after it.
std::vector<std::string> rows() { return packed(mf()); }

// Scrolls the body so that `w` is in the middle of what the canvas shows.
void show(const std::string& w) {
  // The body is a window item inside the canvas, which makes the canvas its parent.
  std::string canvas = parent(app().body);
  // Pending layout has to be finished first, or winfo would report sizes and places from before
  // it.
  root().update();
  // Doubles, because the fraction passed to moveto would be cut to 0 by an integer division.
  double body = winfo("height", app().body), shown = winfo("height", canvas);
  // The middle of `w`, measured from the top of the body. Both rooty values move together when the
  // canvas scrolls, so the difference does not depend on the current scroll position.
  double y = winfo("rooty", w) - winfo("rooty", app().body) + winfo("height", w) / 2.0;
  // moveto takes the part of the scrolled height that lies above the view. With a body of 1200
  // pixels, 600 of them shown and y = 900, that is (900 - 300) / 1200 = 0.5. Near the top the
  // result would be negative and is raised to 0; near the end Tk stops at the last full view.
  eval({canvas, "yview", "moveto", std::max(0.0, (y - shown / 2) / body)});
  // Lets the scroll take effect on screen before a caller aims the pointer at the widget.
  pump_for(0.1);
}

}  // namespace

TEST(MacroPanel, StandsInTheBodyBetweenTheClickGroupAndTheFooter) {
  app();
  std::vector<std::string> body = packed(app().body);
  auto at = std::find(body.begin(), body.end(), g_macro());
  ASSERT_NE(at, body.end());
  // Neighbours in the packing list are neighbours on screen, so these two lines fix the order of
  // the cards.
  EXPECT_EQ(*(at - 1), by_key("grp_click"));
  EXPECT_EQ(*(at + 1), app().hint_lbl);
  EXPECT_EQ(tk_class(g_macro()), "Labelframe");
  EXPECT_EQ(opt(g_macro(), "-highlightthickness"), "2");  // made as a group card
  // The group's strip carries the info button of the macro explanation.
  std::vector<std::string> inside = packed(g_macro());
  // Stops here on another count, since inside[0] is read next and mf() would give an empty path.
  ASSERT_EQ(inside.size(), 2u);
  std::vector<std::string> strip = packed(inside[0]);
  ASSERT_EQ(strip.size(), 1u);
  EXPECT_EQ(opt(strip[0], "-text"), "?");
  // Tk hands back the bound script as text, so the command name is compared without running it.
  EXPECT_EQ(opt(strip[0], "-command"), "varnoll_info_info_macro");
  // An entry holds the widget, its options, its pack options and a name for failure messages. A
  // pair such as "0 4" means no padding above and 4 below.
  check({{mf(), {{"-bg", S(SUR)}, {"-padx", "12"}, {"-pady", "10"}, {"-bd", "0"}},
          {{"-fill", "x"}, {"-padx", "4"}, {"-pady", "0 4"}}, "mf"}});
}

TEST(MacroPanel, EveryRowHoldsItsWidgetsWithTheirOptions) {
  app();
  const std::vector<std::string> r = rows();
  // Fatal on another count, because the tables below index r[0] to r[8].
  ASSERT_EQ(r.size(), 9u);  // hk1, hk2, brow2, prow2, rrow, mvrow, mstat, nrow, lrow2
  for (const std::string& row : r) {
    EXPECT_EQ(tk_class(row), "Frame");
    EXPECT_EQ(opt(row, "-bg"), SUR);
  }
  // These four widgets are found by the variable they are linked to, which also proves the link.
  // The search starts at the macro surface, so a widget elsewhere can't match.
  const std::string reps = find_widget(mf(), "-textvariable", app().v_reps.name());
  const std::string cbl = find_widget(mf(), "-variable", app().v_loop.name());
  const std::string cbm = find_widget(mf(), "-variable", app().v_rec_moves.name());
  const std::string name = find_widget(mf(), "-textvariable", app().v_macro_name.name());
  // One list per row, in packing order. That is not always the order on screen: both hotkey lists
  // are packed to the right side.
  const std::vector<std::vector<std::string>> contents = {
      {by_key("hotkey_rec"), app().cb_hotkey_rec},
      {by_key("hotkey_play"), app().cb_hotkey_play},
      {app().btn_rec},
      {app().btn_play, app().btn_playstop},
      {by_key("reps"), reps, cbl, by_key("loop")},
      {cbm, by_key("rec_moves")},
      {app().macro_status_lbl},
      {by_key("macro_name"), name, app().btn_save},
      {by_key("macro_list"), app().macro_combo, app().btn_load, app().btn_del},
  };
  for (std::size_t i = 0; i < contents.size(); ++i)
    EXPECT_EQ(packed(r[i]), contents[i]) << "row " << i;

  // What both hotkey lists share. -width counts characters here, and readonly lets the user choose
  // a value but not type one.
  const Options LIST = {{"-width", "6"}, {"-state", "readonly"}};
  // Row frames have an empty option list because their background was compared in the loop above;
  // here their padding matters, as it makes the gaps between the rows.
  check({
      {r[0], {}, {{"-fill", "x"}, {"-pady", "0 4"}}, "hk1"},
      {by_key("hotkey_rec"), CAPTION, {{"-side", "left"}}, "hotkey_rec caption"},
      {app().cb_hotkey_rec, with(LIST, {{"-textvariable", app().v_hotkey_rec.name()}}),
       {{"-side", "right"}}, "cb_hotkey_rec"},
      {r[1], {}, {{"-fill", "x"}, {"-pady", "0 8"}}, "hk2"},
      {by_key("hotkey_play"), CAPTION, {{"-side", "left"}}, "hotkey_play caption"},
      {app().cb_hotkey_play, with(LIST, {{"-textvariable", app().v_hotkey_play.name()}}),
       {{"-side", "right"}}, "cb_hotkey_play"},
      {r[2], {}, {{"-fill", "x"}, {"-pady", "0"}}, "brow2"},
      {app().btn_rec,
       with(RED_BUTTON, {{"-font", font("Segoe UI", 11, "bold")}, {"-width", "13"},
                         {"-command", "varnoll_toggle_record"}}),
       {{"-side", "left"}, {"-padx", "0 6"}}, "btn_rec"},
      {r[3], {}, {{"-fill", "x"}, {"-pady", "8 0"}}, "prow2"},
      {app().btn_play, with(GREEN_BUTTON, {{"-command", "varnoll_start_play"}}),
       {{"-side", "left"}, {"-padx", "0 8"}}, "btn_play"},
      {app().btn_playstop, with(RED_BUTTON, {{"-command", "varnoll_stop_play"}}),
       {{"-side", "left"}, {"-padx", "0"}}, "btn_playstop"},
      {r[4], {}, {{"-fill", "x"}, {"-pady", "6 0"}}, "rrow"},
      {by_key("reps"), SMALL_CAPTION, {{"-side", "left"}}, "reps caption"},
      {reps,
       {{"-width", "5"}, {"-bg", S(SUR2)}, {"-fg", S(TEXT)}, {"-justify", "center"},
        {"-insertbackground", S(TEXT)}, {"-relief", "flat"}},
       {{"-side", "left"}, {"-padx", "4 0"}}, "repetitions field"},
      {cbl, SWITCH, {{"-side", "left"}, {"-padx", "12 0"}}, "cbl"},
      {by_key("loop"), SMALL_CAPTION, {{"-side", "left"}}, "loop caption"},
      {r[5], {}, {{"-fill", "x"}, {"-pady", "6 0"}}, "mvrow"},
      {cbm, SWITCH, {{"-side", "left"}}, "cbm"},
      {by_key("rec_moves"), CAPTION, {{"-side", "left"}}, "rec_moves caption"},
      {r[6], {}, {{"-fill", "x"}, {"-pady", "6 2"}}, "mstat"},
      {app().macro_status_lbl,
       {{"-bg", S(SUR)}, {"-fg", S(GOLD)}, {"-font", font("Segoe UI", 10, "bold")}},
       {{"-side", "left"}}, "macro_status_lbl"},
      {r[7], {}, {{"-fill", "x"}, {"-pady", "6 0"}}, "nrow"},
      {by_key("macro_name"), CAPTION, {{"-side", "left"}}, "macro_name caption"},
      {name,
       {{"-width", "16"}, {"-bg", S(SUR2)}, {"-fg", S(TEXT)}, {"-justify", "left"},
        {"-insertbackground", S(TEXT)}, {"-relief", "flat"}},
       {{"-side", "left"}, {"-padx", "8"}}, "name field"},
      {app().btn_save, with(SMALL_BUTTON, {{"-command", "varnoll_save_macro"}}),
       {{"-side", "left"}}, "btn_save"},
      {r[8], {}, {{"-fill", "x"}, {"-pady", "6 0"}}, "lrow2"},
      {by_key("macro_list"), CAPTION, {{"-side", "left"}}, "macro_list caption"},
      {app().macro_combo,
       {{"-textvariable", app().v_macro_sel.name()}, {"-width", "16"}, {"-state", "readonly"}},
       {{"-side", "left"}, {"-padx", "8"}}, "macro_combo"},
      {app().btn_load, with(SMALL_BUTTON, {{"-command", "varnoll_load_macro"}}),
       {{"-side", "left"}, {"-padx", "0 4"}}, "btn_load"},
      {app().btn_del,
       with(SMALL_BUTTON, {{"-command", "varnoll_delete_macro"}, {"-fg", "#d49a9a"},
                           {"-activebackground", "#b85c5c"}}),
       {{"-side", "left"}}, "btn_del"},
  });
  // The option tables do not tell which kind of widget carries the options, so the classes are
  // compared separately.
  for (const std::string* list : {&app().cb_hotkey_rec, &app().cb_hotkey_play, &app().macro_combo})
    EXPECT_EQ(tk_class(*list), "TCombobox");
  for (const std::string* b : {&app().btn_rec, &app().btn_play, &app().btn_playstop,
                               &app().btn_save, &app().btn_load, &app().btn_del})
    EXPECT_EQ(tk_class(*b), "Button");
  EXPECT_EQ(tk_class(reps), "Entry");
  EXPECT_EQ(tk_class(name), "Entry");
  EXPECT_EQ(tk_class(cbl), "Checkbutton");
  EXPECT_EQ(tk_class(cbm), "Checkbutton");
}

TEST(MacroPanel, ListsShowTheFreeKeysAndTheSavedMacros) {
  app();
  // Each hotkey list offers the F-keys in order, less the two the other hotkeys hold.
  const std::string click = app().v_hotkey.get(), rec = app().v_hotkey_rec.get(),
                    play = app().v_hotkey_play.get();
  // Walks FKEYS in its own order and leaves out both given keys, so the comparison below covers
  // the order as well as the choice of keys.
  auto free_of = [&](const std::string& a, const std::string& b) {
    std::vector<std::string> keys;
    for (const auto& [k, vk] : FKEYS)
      if (k != a && k != b) keys.emplace_back(k);
    return keys;
  };
  // The key a list currently holds stays among its own values; the keys of the other two hotkeys
  // are missing.
  EXPECT_EQ(words_of(opt(app().cb_hotkey_rec, "-values")), free_of(click, play));
  EXPECT_EQ(words_of(opt(app().cb_hotkey_play, "-values")), free_of(click, rec));
  EXPECT_EQ(eval({app().cb_hotkey_rec, "get"}), rec);
  EXPECT_EQ(eval({app().cb_hotkey_play, "get"}), play);
  // Choosing a key in a list writes its variable, and the hotkey follows.
  eval({app().cb_hotkey_rec, "set", "F2"});
  EXPECT_EQ(app().v_hotkey_rec.get(), "F2");
  // 113 is 0x71, the Windows virtual-key code of F2. The stored code has to follow the variable
  // without a further call.
  EXPECT_EQ(app()._hotkey_rec_vk.load(), 113);
  // The other list is refreshed too: F2 has left it and the key held before is on offer again.
  EXPECT_EQ(words_of(opt(app().cb_hotkey_play, "-values")), free_of(click, "F2"));
  // This time the change comes from the variable and not from the list, and the code has to follow
  // in the same way. It also puts the first key back.
  app().v_hotkey_rec.set(rec);
  EXPECT_EQ(app()._hotkey_rec_vk.load(), fkey_code(rec));
}

TEST(MacroPanel, RegistersItsCaptionsAndButtonsInBuildOrder) {
  app();
  // Indices count packed children. Row 4 holds caption, field, switch, caption, so "loop" is at 3;
  // in row 5 the switch comes first and its caption is at 1.
  const std::vector<std::pair<std::string, std::string>> want = {
      {g_macro(), "grp_macro"},
      {packed(rows()[0])[0], "hotkey_rec"},
      {packed(rows()[1])[0], "hotkey_play"},
      {app().btn_play, "start"},
      {app().btn_playstop, "stop"},
      {packed(rows()[4])[0], "reps"},
      {packed(rows()[4])[3], "loop"},
      {packed(rows()[5])[1], "rec_moves"},
      {packed(rows()[7])[0], "macro_name"},
      {app().btn_save, "save"},
      {packed(rows()[8])[0], "macro_list"},
      {app().btn_load, "load"},
      {app().btn_del, "delete"},
  };
  // Guards the range below, whose end is begin() + 38.
  ASSERT_GE(app().widgets.size(), 38u);
  // Takes entries 25 to 37, thirteen like `want`. The offset depends on how many widgets are
  // registered before the macro group, so one more registration there moves it.
  const std::vector<std::pair<std::string, std::string>> got(app().widgets.begin() + 25,
                                                             app().widgets.begin() + 38);
  EXPECT_EQ(got, want);
  // Rendered by the recorder's state, never by the registry.
  for (const auto& [w, key] : app().widgets) {
    EXPECT_NE(w, app().btn_rec) << key;
    EXPECT_NE(w, app().macro_status_lbl) << key;
  }
}

TEST(MacroPanel, TextsFollowTheLanguage) {
  app().set_lang("en");
  EXPECT_EQ(opt(app().btn_play, "-text"), text("en", "start"));
  EXPECT_EQ(opt(app().btn_playstop, "-text"), text("en", "stop"));
  EXPECT_EQ(opt(app().btn_del, "-text"), text("en", "delete"));
  EXPECT_EQ(opt(g_macro(), "-text"), text("en", "grp_macro"));
  // The record button is not in the registry, so this shows that set_lang refreshes it by another
  // way.
  EXPECT_EQ(opt(app().btn_rec, "-text"), text("en", "rec"));
  app().set_lang("es");
  EXPECT_EQ(opt(by_key("macro_list"), "-text"), text("es", "macro_list"));
  EXPECT_EQ(opt(app().btn_rec, "-text"), text("es", "rec"));
  app().set_lang("de");
  EXPECT_EQ(opt(app().btn_save, "-text"), text("de", "save"));
}

TEST(MacroPanel, ACaptionClickDoesNotToggleItsSwitch) {
  app();
  // Compared with the values found at the start, so the test does not depend on the defaults.
  const bool loop = app().v_loop.get(), moves = app().v_rec_moves.get();
  for (const char* key : {"loop", "rec_moves"}) {
    // A real click needs its target in view, and the macro group may lie below the visible part of
    // the body.
    show(by_key(key));
    click(by_key(key));
  }
  EXPECT_EQ(app().v_loop.get(), loop);
  EXPECT_EQ(app().v_rec_moves.get(), moves);
  // The switch itself does.
  const std::string cbl = find_widget(mf(), "-variable", app().v_loop.name());
  show(cbl);
  click(cbl);
  EXPECT_EQ(app().v_loop.get(), !loop);
  // The second click proves the way back and leaves the switch as it was found.
  click(cbl);
  EXPECT_EQ(app().v_loop.get(), loop);
}

TEST(MacroPanel, RecordPlayAndStopButtonsDriveTheRecorderAndTheReplay) {
  app();
  // The button toggles, so the first click starts a recording only from the idle state.
  ASSERT_FALSE(app().recording);
  show(app().btn_rec);
  click(app().btn_rec);
  // Events are pumped while waiting, for at most two seconds, because the click arrives through
  // the X server.
  EXPECT_TRUE(pump_until([] { return app().recording.load(); }, 2));
  click(app().btn_rec);
  EXPECT_TRUE(pump_until([] { return !app().recording.load(); }, 2));

  // One event far off: the replay runs until it is stopped.
  {
    // The lock ends with this block, before the click, so it is not held while the play command
    // runs.
    std::lock_guard<std::mutex> hold(app().macro_events_lock);
    // The assignment also replaces whatever the short recording above has captured.
    app().macro_events = {MacroEvent::key(60.0, 0x41, true)};
  }
  show(app().btn_play);
  click(app().btn_play);
  EXPECT_TRUE(pump_until([] { return app().playing.load(); }, 2));
  click(app().btn_playstop);
  EXPECT_TRUE(pump_until([] { return !app().playing.load(); }, 2));
  {
    // Cleared once `playing` is false again, so no replay should still need the event.
    std::lock_guard<std::mutex> hold(app().macro_events_lock);
    app().macro_events.clear();
  }
  // Off the buttons, so that none is left drawn as hovered.
  pointer_to(winfo("rootx", app().title_lbl) + 2, winfo("rooty", app().title_lbl) + 2);
  pump_for(0.2);
}

// Everything below the record button stays put when a recording starts and stops: its
// caption with the dot and its lit ring take no more height than the idle caption.
TEST(MacroPanel, RecordButtonKeepsItsHeightWhileRecordingInEveryLanguage) {
  app();
  // The widgets under the record button, down to the footer, by their place in the body.
  auto layout = [] {
    // Brings the geometry up to date, so that the numbers belong to the current caption and ring.
    root().update();
    // The button's face, inside its ring, and the row that holds it.
    const int ring = 2 * std::stoi(opt(app().btn_rec, "-highlightthickness"));
    // The ring lies on both sides, so a thickness of 3 takes 6 pixels off. The row is measured
    // whole: a ring that made the row taller would show up there.
    std::vector<int> ys{winfo("height", app().btn_rec) - ring,
                        winfo("reqheight", app().btn_rec) - ring,
                        winfo("height", parent(app().btn_rec))};
    // Measured from the top of the body, so scrolling does not change the numbers.
    for (const std::string& w : {app().btn_play, app().macro_status_lbl, app().btn_del,
                                 app().hint_lbl, app().copyright_lbl})
      ys.push_back(winfo("rooty", w) - winfo("rooty", app().body));
    return ys;
  };
  for (const char* lang : {"de", "en", "es"}) {
    SCOPED_TRACE(lang);
    app().set_lang(lang);
    pump_for(0.3);
    // Taken anew per language, since texts of other lengths may lead to another layout.
    const std::vector<int> idle = layout();
    app().toggle_record();
    // Fatal, because otherwise the comparison below would set the idle layout against itself.
    ASSERT_TRUE(pump_until([] { return app().recording.load(); }, 2));
    pump_for(0.3);  // the glow ring lights up
    // Confirms that the ring is lit at the moment the layout is compared.
    ASSERT_EQ(opt(app().btn_rec, "-highlightthickness"), "3");
    EXPECT_EQ(layout(), idle);
    app().toggle_record();
    ASSERT_TRUE(pump_until([] { return !app().recording.load(); }, 2));
    pump_for(0.3);
    // The way back counts as well: stopping must not leave the row taller or shorter.
    EXPECT_EQ(layout(), idle);
  }
  app().set_lang("de");
}
