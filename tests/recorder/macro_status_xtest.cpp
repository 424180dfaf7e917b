// The macro status line and the record button of the real window, in the three languages.
#include <string>
#include <vector>

#include "recorder_fixture.h"

namespace {

using namespace rectest;
using uitest::opt;
using uitest::text;

std::vector<MacroEvent> events(std::size_t n) {
  std::vector<MacroEvent> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(MacroEvent::key(0.1 * i, 0x41, i % 2 == 0));
  return out;
}

// Under ctest every test has a process of its own, so this sees the window as start-up left
// it: German, nothing recorded.
TEST(MacroStatusStartUp, ShowsTheIdleStateInGerman) {
  Varnoll& v = app();
  ASSERT_EQ(v.lang, "de");
  EXPECT_EQ(opt(v.macro_status_lbl, "-text"), "Kein Makro aufgenommen");
  EXPECT_EQ(opt(v.btn_rec, "-text"), "Aufnehmen");
  EXPECT_EQ(opt(v.btn_rec, "-bg"), "#b85c5c");
  EXPECT_EQ(opt(v.btn_rec, "-fg"), "#160b0b");
}

class MacroStatusTest : public RecorderTest {
 protected:
  void TearDown() override {
    app().recording = false;
    app().playing = false;
    RecorderTest::TearDown();
  }
};

// The first row that holds decides; the flags are set by hand, without threads.
TEST_F(MacroStatusTest, RecordingWinsOverPlayingWhichWinsOverAFullMacro) {
  struct Row {
    bool recording, playing;
    std::size_t n;
    const char* en;
    const char* de;
  };
  const Row rows[] = {
      {false, false, 0, "No macro recorded", "Kein Makro aufgenommen"},
      {false, false, 1, "Macro ready (1 steps)", "Makro bereit (1 Schritte)"},
      {false, false, 37, "Macro ready (37 steps)", "Makro bereit (37 Schritte)"},
      {false, true, 5, "Playing ...", "Spielt ab ..."},
      {false, true, 0, "Playing ...", "Spielt ab ..."},
      {true, false, 5, "Recording ...", "Aufnahme laeuft ..."},
      {true, true, 5, "Recording ...", "Aufnahme laeuft ..."},
  };
  const std::string fg = opt(app().macro_status_lbl, "-fg");
  const std::string font = opt(app().macro_status_lbl, "-font");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.en);
    set_current(events(row.n));
    app().recording = row.recording;
    app().playing = row.playing;
    for (const char* lang : {"en", "de"}) {
      app().lang = lang;
      app().refresh_macro_status();
      EXPECT_EQ(status(), std::string(lang) == "en" ? row.en : row.de);
    }
    app().recording = false;
    app().playing = false;
  }
  app().lang = "en";
  EXPECT_EQ(opt(app().macro_status_lbl, "-fg"), fg);
  EXPECT_EQ(opt(app().macro_status_lbl, "-font"), font);
}

TEST_F(MacroStatusTest, MacroStatusFillsOnlyWhenValuesAreGiven) {
  app().macro_status("m_ready");
  EXPECT_EQ(status(), "Macro ready ({n} steps)");
  app().macro_status("m_ready", {{"n", 12}});
  EXPECT_EQ(status(), "Macro ready (12 steps)");
  app().macro_status("m_saved");
  EXPECT_EQ(status(), "Saved");
}

TEST_F(MacroStatusTest, TheRecordButtonFollowsTheRecordingFlag) {
  const std::string btn = app().btn_rec;
  const std::vector<const char*> kept{"-font", "-width", "-activebackground", "-command",
                                      "-highlightthickness"};
  std::vector<std::string> before;
  for (const char* o : kept) before.push_back(opt(btn, o));
  for (const char* lang : {"de", "en", "es"}) {
    SCOPED_TRACE(lang);
    app().lang = lang;
    app().recording = true;
    app().update_rec_button();
    EXPECT_EQ(opt(btn, "-text"), "\u25CF " + text(lang, "play_stop"));
    EXPECT_EQ(opt(btn, "-bg"), "#e05555");
    EXPECT_EQ(opt(btn, "-fg"), "#160b0b");
    app().recording = false;
    app().update_rec_button();
    EXPECT_EQ(opt(btn, "-text"), text(lang, "rec"));
    EXPECT_EQ(opt(btn, "-bg"), "#b85c5c");
    EXPECT_EQ(opt(btn, "-fg"), "#160b0b");
  }
  app().lang = "en";
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(opt(btn, kept[i]), before[i]) << kept[i];
}

TEST_F(MacroStatusTest, ALanguageSwitchDuringARecordingKeepsItsState) {
  const std::string btn = app().btn_rec;
  start();
  EXPECT_EQ(opt(btn, "-text"), "\u25CF Stop");
  app().set_lang("de");
  EXPECT_EQ(opt(btn, "-text"), "\u25CF Stopp");
  EXPECT_EQ(opt(btn, "-bg"), "#e05555");
  EXPECT_EQ(status(), "Aufnahme laeuft ...");
  app().stop_record();
  EXPECT_EQ(opt(btn, "-text"), "Aufnehmen");
  EXPECT_EQ(opt(btn, "-bg"), "#b85c5c");
  EXPECT_EQ(status(), "Kein Makro aufgenommen");
  app().set_lang("es");
  EXPECT_EQ(opt(btn, "-text"), "Grabar");
  EXPECT_EQ(status(), "Ninguna macro grabada");
}

TEST_F(MacroStatusTest, ALanguageSwitchAfterASaveShowsTheCount) {
  set_current(events(2));
  app().macro_status("m_saved");
  ASSERT_EQ(status(), "Saved");
  app().set_lang("es");
  EXPECT_EQ(status(), "Macro lista (2 pasos)");
}

}  // namespace
