// Hotkey assignment on the real Tk variables and widgets: clashes, virtual keys, the three
// choice lists and the hint line.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "automation/app.h"
#include "core/tables.h"

namespace {

using Names = std::array<std::string, 3>;

Names names(Varnoll& v) { return {v.v_hotkey.get(), v.v_hotkey_rec.get(), v.v_hotkey_play.get()}; }

std::array<int, 3> vks(Varnoll& v) {
  return {v._hotkey_vk.load(), v._hotkey_rec_vk.load(), v._hotkey_play_vk.load()};
}

// Writes the names as they are, with resolution held off, as if no clash had been seen yet.
void put_names(Varnoll& v, const Names& n) {
  v._resolving = true;
  v.v_hotkey.set(n[0]);
  v.v_hotkey_rec.set(n[1]);
  v.v_hotkey_play.set(n[2]);
  v._resolving = false;
}

class Hotkeys : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::Root& root = *apptest::app().root;
    // Until the window's builders provide them, widgets of the test's own stand in.
    auto ensure = [&](std::string& field, Words made) {
      if (!field.empty()) return;
      field = made[1].text();
      root.eval(made);
    };
    ensure(v.hint_lbl, {"label", ".t_hint"});
    ensure(v.cb_hotkey, {"ttk::combobox", ".t_hk", "-textvariable", "v_hotkey", "-state",
                         "readonly"});
    ensure(v.cb_hotkey_rec, {"ttk::combobox", ".t_hk_rec", "-textvariable", "v_hotkey_rec",
                             "-state", "readonly"});
    ensure(v.cb_hotkey_play, {"ttk::combobox", ".t_hk_play", "-textvariable", "v_hotkey_play",
                              "-state", "readonly"});
    v.lang = "de";
    put_names(v, {"F6", "F7", "F8"});
    v._sync_hotkey();
  }
  void TearDown() override {
    put_names(v, {"F6", "F7", "F8"});
    v._sync_hotkey();
    AppTest::TearDown();
  }
  using Words = tk::Words;

  std::string values(const std::string& list) { return apptest::app().root->cget(list, "-values"); }
};

TEST_F(Hotkeys, OnePassGivesEachRoleItsOwnKey) {
  struct Row {
    Names before, after;
    int nested_runs;  // writes made, each running _sync_hotkey once
  };
  const Row rows[] = {
      {{"F6", "F7", "F8"}, {"F6", "F7", "F8"}, 0},
      {{"F7", "F7", "F8"}, {"F7", "F8", "F9"}, 2},
      {{"F6", "F6", "F6"}, {"F6", "F7", "F8"}, 2},
      {{"F9", "F9", "F9"}, {"F9", "F7", "F8"}, 2},
      {{"F8", "F6", "F6"}, {"F8", "F6", "F9"}, 1},
      {{"F8", "F9", "F8"}, {"F8", "F9", "F10"}, 1},
      {{"F12", "F8", "F8"}, {"F12", "F8", "F9"}, 1},
      {{"F13", "F6", "F8"}, {"F6", "F7", "F8"}, 2},
      {{"", "", ""}, {"F6", "F7", "F8"}, 3},
      // Edge cases: names compare exactly; a moved key searches from its own default.
      {{"f6", "F6", "F8"}, {"F6", "F7", "F8"}, 2},
      {{" F6", "F7", "F8 "}, {"F6", "F7", "F8"}, 2},
      {{"F1", "F1", "F1"}, {"F1", "F7", "F8"}, 2},
      {{"F8", "F8", "F7"}, {"F8", "F7", "F9"}, 2},
      {{"F7", "F6", "F6"}, {"F7", "F6", "F8"}, 1},
      {{"F6", "F7", "x"}, {"F6", "F7", "F8"}, 1},
      {{"F13", "F13", "F13"}, {"F6", "F7", "F8"}, 3},
      {{"F12", "F11", "F10"}, {"F12", "F11", "F10"}, 0},
      {{"F8", "F6", "F7"}, {"F8", "F6", "F7"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.before[0] + "," + row.before[1] + "," + row.before[2]);
    put_names(v, row.before);
    const int runs = v.sync_hotkey_runs;
    v.resolve_hotkey_conflicts();
    EXPECT_EQ(names(v), row.after);
    EXPECT_EQ(v.sync_hotkey_runs - runs, row.nested_runs);
    // The nested runs already derived the keys of the final names.
    EXPECT_EQ(vks(v), (std::array<int, 3>{fkey_code(row.after[0]), fkey_code(row.after[1]),
                                          fkey_code(row.after[2])}));
  }
}

TEST_F(Hotkeys, AClashThatAChoiceMakesIsUndoneForTheLaterRole) {
  // The record hotkey gives way to the click hotkey, whoever wrote last.
  v.v_hotkey_rec.set("F6");
  EXPECT_EQ(names(v), (Names{"F6", "F7", "F8"}));
  v.v_hotkey.set("F8");
  EXPECT_EQ(names(v), (Names{"F8", "F7", "F9"}));
  EXPECT_EQ(vks(v), (std::array<int, 3>{119, 118, 120}));
}

TEST_F(Hotkeys, AnInvalidNameAloneStartsNoResolutionAndFallsBackToItsRolesKey) {
  const int runs = v.sync_hotkey_runs;
  v.v_hotkey.set("f9");
  v.v_hotkey_play.set("F13");
  EXPECT_EQ(names(v), (Names{"f9", "F7", "F13"}));
  EXPECT_EQ(vks(v), (std::array<int, 3>{117, 118, 119}));
  EXPECT_EQ(v.sync_hotkey_runs - runs, 2);
  v.resolve_hotkey_conflicts();
  EXPECT_EQ(names(v), (Names{"F6", "F7", "F8"}));
}

TEST_F(Hotkeys, EachListOffersWhatTheOtherTwoLeaveFree) {
  EXPECT_EQ(values(v.cb_hotkey), "F1 F2 F3 F4 F5 F6 F9 F10 F11 F12");
  EXPECT_EQ(values(v.cb_hotkey_rec), "F1 F2 F3 F4 F5 F7 F9 F10 F11 F12");
  EXPECT_EQ(values(v.cb_hotkey_play), "F1 F2 F3 F4 F5 F8 F9 F10 F11 F12");
  EXPECT_EQ(apptest::text_of(v.hint_lbl),
            "Tipp: F6 = Klicker Start/Stopp  \xC2\xB7  F7 = Aufnahme Start/Stopp  \xC2\xB7  F8 = "
            "Makro abspielen/stoppen.  Die Hotkeys wirken auch, wenn das Fenster im "
            "Hintergrund liegt.");
}

TEST_F(Hotkeys, PickingF9ForTheClickHotkeyTakesEffectAtOnce) {
  // As the user's choice does: the list writes its variable.
  apptest::app().root->eval({v.cb_hotkey, "set", "F9"});
  EXPECT_EQ(v.v_hotkey.get(), "F9");
  EXPECT_EQ(v._hotkey_vk.load(), 120);
  EXPECT_EQ(values(v.cb_hotkey), "F1 F2 F3 F4 F5 F6 F9 F10 F11 F12");
  EXPECT_EQ(values(v.cb_hotkey_rec), "F1 F2 F3 F4 F5 F6 F7 F10 F11 F12");
  EXPECT_EQ(values(v.cb_hotkey_play), "F1 F2 F3 F4 F5 F6 F8 F10 F11 F12");
  EXPECT_EQ(apptest::text_of(v.hint_lbl).substr(0, 12), "Tipp: F9 = K");
}

TEST_F(Hotkeys, TheHintFollowsTheLanguageWithTheSameNames) {
  put_names(v, {"F1", "F12", "F5"});
  v._sync_hotkey();
  v.lang = "en";
  v.update_hint();
  EXPECT_EQ(apptest::text_of(v.hint_lbl),
            "Tip: F1 = clicker start/stop  \xC2\xB7  F12 = recording start/stop  \xC2\xB7  F5 = "
            "play/stop macro.  Hotkeys also work while the window is in the background.");
  v.lang = "es";
  v.update_hint();
  EXPECT_EQ(apptest::text_of(v.hint_lbl).substr(0, 18), "Consejo: F1 = auto");
  // Names are shown as the variables hold them, even one that looks like a placeholder.
  put_names(v, {"{k2}", "F7", "F8"});
  v.update_hint();
  EXPECT_EQ(apptest::text_of(v.hint_lbl).substr(0, 30), "Consejo: {k2} = autoclic inici");
}

TEST_F(Hotkeys, ListsNotBuiltYetAreSkipped) {
  const std::string rec = v.cb_hotkey_rec, play = v.cb_hotkey_play;
  v.cb_hotkey_rec.clear();
  v.cb_hotkey_play.clear();
  EXPECT_NO_THROW(v.v_hotkey.set("F2"));
  EXPECT_EQ(values(v.cb_hotkey), "F1 F2 F3 F4 F5 F6 F9 F10 F11 F12");
  EXPECT_EQ(values(rec), "F1 F2 F3 F4 F5 F7 F9 F10 F11 F12");  // left as it was
  v.cb_hotkey_rec = rec;
  v.cb_hotkey_play = play;
}

}  // namespace
