// Pictures of the whole window in each language, scrolled to the top and to the bottom,
// and of an explanation dialog, saved to <build>/screenshots/ for a person to look at.
#include <filesystem>

#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

TEST(Screenshot, WholeWindowInEachLanguage) {
  app();
  namespace fs = std::filesystem;
  fs::path dir = fs::path(VARNOLL_BINARY_DIR) / "screenshots";
  fs::create_directories(dir);
  std::string canvas = parent(app().body);
  std::string frame = eval({"wm", "frame", "."});
  for (const char* lang : {"de", "en", "es"}) {
    app().set_lang(lang);
    for (auto [where, fraction] : {std::pair{"top", 0.0}, std::pair{"bottom", 1.0}}) {
      eval({canvas, "yview", "moveto", fraction});
      pump_for(0.6);  // a clock step or two, and every redraw
      fs::path png = dir / (std::string("window-") + lang + "-" + where + ".png");
      fs::remove(png);
      testsupport::run("import -window " + frame + " '" + png.string() + "' 2>&1");
      EXPECT_TRUE(fs::exists(png)) << png;
    }
    // The explanation dialog of the click settings, centred over the window.
    app().show_info("info_click");
    std::string dlg;
    for (const std::string& w : children("."))
      if (eval({"winfo", "toplevel", w}) == w) dlg = w;
    ASSERT_FALSE(dlg.empty());
    pump_for(0.3);
    fs::path png = dir / (std::string("info-") + lang + ".png");
    fs::remove(png);
    testsupport::run("import -window " + eval({"wm", "frame", dlg}) + " '" + png.string() +
                     "' 2>&1");
    EXPECT_TRUE(fs::exists(png)) << png;
    eval({"destroy", dlg});
  }
  app().set_lang("de");
  eval({canvas, "yview", "moveto", 0});
}
