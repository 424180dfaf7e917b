// Pictures of the whole window in each language, scrolled to the top and to the bottom, also
// at 144 dpi, and of each explanation dialog in each language, saved to <build>/screenshots/
// for a person to look at.
#include <filesystem>

#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

namespace fs = std::filesystem;

// Saves the top-level window `window`, with its frame, as <build>/screenshots/<name>.png.
void save(const std::string& window, const std::string& name) {
  fs::path dir = fs::path(VARNOLL_BINARY_DIR) / "screenshots";
  fs::create_directories(dir);
  fs::path png = dir / (name + ".png");
  fs::remove(png);
  testsupport::run("import -window " + eval({"wm", "frame", window}) + " '" + png.string() +
                   "' 2>&1");
  EXPECT_TRUE(fs::exists(png)) << png;
}

// The explanation dialogs, by the text each explains and the name its picture gets.
constexpr std::pair<const char*, const char*> DIALOGS[] = {
    {"info_time", "time"}, {"info_click", "click"}, {"info_ctrl", "control"},
    {"info_macro", "macro"}};

// The whole window in language `lang`, scrolled to the top and to the bottom, saved as
// <prefix>-<lang>-top and <prefix>-<lang>-bottom.
void save_window(const std::string& prefix, const char* lang) {
  std::string canvas = parent(app().body);
  app().set_lang(lang);
  for (auto [where, fraction] : {std::pair{"top", 0.0}, std::pair{"bottom", 1.0}}) {
    eval({canvas, "yview", "moveto", fraction});
    pump_for(0.6);  // a clock step or two, and every redraw
    save(".", prefix + "-" + lang + "-" + where);
  }
  eval({canvas, "yview", "moveto", 0});
}

}  // namespace

TEST(Screenshot, WholeWindowAndEachDialogInEachLanguage) {
  app();
  for (const char* lang : {"de", "en", "es"}) {
    save_window("window", lang);
    // Each dialog as its info button opens it: centred over the window.
    for (auto [key, name] : DIALOGS) {
      SCOPED_TRACE(key);
      app().show_info(key);
      std::string dlg;
      for (const std::string& w : children("."))
        if (eval({"winfo", "toplevel", w}) == w) dlg = w;
      ASSERT_FALSE(dlg.empty());
      pump_for(0.3);
      save(dlg, std::string("info-") + name + "-" + lang);
      eval({"destroy", dlg});
      pump_for(0.1);
    }
  }
  app().set_lang("de");
}

// As on a display at 150 %, with an X server of its own (ctest runs it in its own process).
TEST(Screenshot, WholeWindowAt144DpiInEachLanguage) {
  testsupport::ensure_display(144);
  if (testsupport::display_dpi() != 144) GTEST_SKIP() << "needs an X server of its own";
  app();
  for (const char* lang : {"de", "en", "es"}) save_window("window-144dpi", lang);
  app().set_lang("de");
}
