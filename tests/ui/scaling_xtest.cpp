// The window on displays of 96, 120, 144 and 192 dpi: its pixel sizes grow with the DPI
// as its fonts do, and in each language no widget of the window or of a dialog gets less
// room than it asks for, nor a button's caption more than its button shows.
//
// Each case needs an X server of its own DPI, started before Tk: ctest runs every test in a
// process of its own, and a case run after another in one process is skipped.
#include <cmath>

#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

class Scaling : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    testsupport::ensure_display(GetParam());
    if (testsupport::display_dpi() != GetParam())
      GTEST_SKIP() << "the X server of this process has " << testsupport::display_dpi()
                   << " dpi; run this case alone";
  }
  // A size of the layout given for 96 dpi, on this display.
  int scaled(int n) const { return static_cast<int>(std::lround(n * GetParam() / 96.0)); }
};

int pixels(const std::string& w, const std::string& distance) {
  return std::stoi(eval({"winfo", "pixels", w, distance}));
}

// Every widget shown under `top` has at least the room it asks for, and every button whose
// width is counted in characters shows its whole caption inside its border and ring.
void expect_whole(const std::string& top) {
  for (const std::string& w : children(top)) {
    if (eval({"winfo", "ismapped", w}) != "1") continue;
    SCOPED_TRACE(w + " (" + tk_class(w) + ")");
    EXPECT_GE(winfo("width", w), winfo("reqwidth", w));
    EXPECT_GE(winfo("height", w), winfo("reqheight", w));
    if (tk_class(w) == "Button" && opt(w, "-width") != "0" && !opt(w, "-text").empty()) {
      const int frame =
          pixels(w, opt(w, "-bd")) + pixels(w, opt(w, "-highlightthickness"));
      EXPECT_LE(std::stoi(eval({"font", "measure", opt(w, "-font"), opt(w, "-text")})),
                winfo("width", w) - 2 * frame)
          << opt(w, "-text");
    }
    expect_whole(w);
  }
}

}  // namespace

TEST_P(Scaling, WindowGrowsWithTheDpiAndEveryCaptionIsWholeInEachLanguage) {
  app();
  EXPECT_EQ(winfo("width", "."), scaled(600));
  EXPECT_EQ(winfo("height", "."), scaled(820));
  EXPECT_EQ(eval({"wm", "minsize", "."}), std::to_string(scaled(580)) + " " +
                                              std::to_string(scaled(640)));
  const std::string flag = app().flag_widgets.at("de");
  EXPECT_EQ(winfo("reqwidth", flag), scaled(34) + 2 * scaled(2));

  for (const char* lang : {"de", "en", "es"}) {
    SCOPED_TRACE(lang);
    app().set_lang(lang);
    root().update();
    // The body stands in a canvas, which shows it at the canvas's width whatever it asks.
    EXPECT_LE(winfo("reqwidth", app().body), winfo("width", parent(app().body)));
    expect_whole(".");
    // The record button's longer caption, shown while recording.
    app().recording = true;
    app().update_rec_button();
    root().update();
    expect_whole(parent(app().btn_rec));
    app().recording = false;
    app().update_rec_button();

    for (const char* key : {"info_time", "info_click", "info_ctrl", "info_macro"}) {
      SCOPED_TRACE(key);
      app().show_info(key);
      root().update();
      std::string dlg;
      for (const std::string& w : children("."))
        if (eval({"winfo", "toplevel", w}) == w) dlg = w;
      ASSERT_FALSE(dlg.empty());
      ASSERT_TRUE(pump_until([&] { return eval({"winfo", "ismapped", dlg}) == "1"; }));
      EXPECT_EQ(opt(find_widget(dlg, "-justify", "left"), "-width"),
                std::to_string(scaled(420)));
      EXPECT_GE(winfo("width", dlg), winfo("reqwidth", dlg));
      EXPECT_GE(winfo("height", dlg), winfo("reqheight", dlg));
      expect_whole(dlg);
      eval({"destroy", dlg});
    }
  }
  app().set_lang("de");
}

INSTANTIATE_TEST_SUITE_P(Dpi, Scaling, testing::Values(96, 120, 144, 192),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param);
                         });
