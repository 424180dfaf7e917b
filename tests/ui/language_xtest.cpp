// Language switching: every caption in each language, the flag pictures and the ring.
#include <map>

#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

// The order is that of the flags from left to right, which the header test relies on.
const char* const LANGS[] = {"de", "en", "es"};

// Checks the whole window against one language. It changes nothing itself, so the caller must have
// switched before and let the switch finish.
void expect_rendered_in(const std::string& lang) {
  SCOPED_TRACE(lang);
  EXPECT_EQ(eval({"wm", "title", "."}),
            text(lang, "win") + " \xe2\x80\x94 " + text(lang, "subtitle"));
  EXPECT_EQ(opt(app().title_lbl, "-text"), text(lang, "win"));
  EXPECT_EQ(opt(app().subtitle_lbl, "-text"), text(lang, "subtitle"));
  EXPECT_EQ(opt(app().desc_lbl, "-text"), text(lang, "desc"));
  EXPECT_EQ(opt(app().copyright_lbl, "-text"), text(lang, "copyright"));
  // `widgets` pairs each caption's path with its text key, so a caption registered there is
  // covered here without a line of its own.
  for (const auto& [w, key] : app().widgets) EXPECT_EQ(opt(w, "-text"), text(lang, key)) << key;
  for (const auto& [code, flag] : app().flag_widgets) {
    // The ring is 2 wide on each flag and only its colour changes. On the other flags it takes the
    // surface colour, so switching does not alter any flag's size.
    EXPECT_EQ(opt(flag, "-highlightbackground"), code == lang ? GOLD : SUR) << code;
    EXPECT_EQ(opt(flag, "-highlightthickness"), "2") << code;
  }
}

// One rectangle read from a canvas. Coordinates are doubles because some band edges fall between
// pixels.
struct Rect {
  double x1, y1, x2, y2;
  std::string fill, outline;
  int width;
};

// "find all" lists items from the lowest to the topmost, so the result is in painting order and
// can be compared index by index.
std::vector<Rect> drawn(const std::string& flag) {
  std::vector<Rect> out;
  for (const std::string& item : words_of(eval({flag, "find", "all"}))) {
    EXPECT_EQ(eval({flag, "type", item}), "rectangle");
    std::vector<std::string> c = words_of(eval({flag, "coords", item}));
    // Tk reports the line width as a decimal such as 1.0, hence the detour through stod before the
    // cast.
    out.push_back({std::stod(c.at(0)), std::stod(c.at(1)), std::stod(c.at(2)), std::stod(c.at(3)),
                   eval({flag, "itemcget", item, "-fill"}),
                   eval({flag, "itemcget", item, "-outline"}),
                   static_cast<int>(std::stod(eval({flag, "itemcget", item, "-width"})))});
  }
  return out;
}

}  // namespace

TEST(Language, EveryTextFollowsEachLanguageAndBack) {
  app();
  // The second "de" switches to the language already set, which must leave everything as it was.
  for (const char* lang : {"en", "es", "de", "de"}) {
    app().set_lang(lang);
    EXPECT_EQ(app().lang, lang);
    expect_rendered_in(lang);
  }
}

TEST(Language, StartsInTheLoadedLanguageWithOneGoldRing) {
  // No settings file here: the window comes up in German.
  EXPECT_EQ(app().lang, "de");
  int gold = 0;
  for (const auto& [code, flag] : app().flag_widgets) gold += opt(flag, "-highlightbackground") == GOLD;
  EXPECT_EQ(gold, 1);
  expect_rendered_in("de");
}

TEST(Language, ARealClickOnAFlagSwitches) {
  app();
  // Each language differs from the one before, so no wait can succeed without its click, and the
  // round ends in German.
  for (const char* lang : {"es", "en", "de"}) {
    std::string flag = app().flag_widgets.at(lang);
    // Ten pixels in from the corner lies well inside a canvas of 34 by 22.
    int x = winfo("rootx", flag) + 10, y = winfo("rooty", flag) + 10;
    click_at(x, y);
    // The click is handled by the event loop, so events are pumped until the language changes or
    // the time runs out.
    ASSERT_TRUE(pump_until([&] { return app().lang == lang; }, 5)) << lang;
    expect_rendered_in(lang);
  }
}

TEST(Language, ACaptionThatCannotBeSetDoesNotStopTheOthers) {
  app().set_lang("de");
  // A copy, needed to put the list back after the two bad entries are added.
  auto saved = app().widgets;
  std::string scratch = eval({"label", ".scratch_caption", "-text", "old"});
  // Placed first, so the failure comes before any real caption has been set.
  app().widgets.insert(app().widgets.begin(), {".no_such_widget", "start"});
  // Index 2 lies behind the missing widget and the first real caption. This second kind of
  // failure, a real label with an unknown key, thus has real captions on both sides.
  app().widgets.insert(app().widgets.begin() + 2, {scratch, "no_such_key"});
  app().set_lang("en");
  // Must come before the loop below, which would otherwise read the text of a widget that does not
  // exist.
  app().widgets = saved;
  EXPECT_EQ(opt(scratch, "-text"), "old");
  for (const auto& [w, key] : app().widgets) EXPECT_EQ(opt(w, "-text"), text("en", key)) << key;
  eval({"destroy", scratch});
  app().set_lang("de");
}

TEST(Flags, AreTheThreeCanvasesInTheHeaderInOrder) {
  app();
  ASSERT_EQ(app().flag_widgets.size(), 3u);
  // Starts below any position on the screen, so the first flag passes and each later one must lie
  // further right.
  int last_x = -1;
  std::string box;
  for (const char* code : LANGS) {
    std::string flag = app().flag_widgets.at(code);
    SCOPED_TRACE(code);
    EXPECT_EQ(tk_class(flag), "Canvas");
    expect_options(flag,
                   {{"-width", "34"},
                    {"-height", "22"},
                    {"-bg", std::string(SUR)},
                    {"-highlightthickness", "2"},
                    {"-cursor", "hand2"}},
                   code);
    expect_pack(flag, {{"-side", "left"}, {"-padx", "2"}}, code);
    EXPECT_GT(winfo("rootx", flag), last_x);
    last_x = winfo("rootx", flag);
    if (box.empty()) box = parent(flag);
    EXPECT_EQ(parent(flag), box);
  }
  // With three flags sharing this parent, a count of three means that nothing else is packed
  // beside them.
  EXPECT_EQ(packed(box).size(), 3u);
}

TEST(Flags, ArePaintedWithUnroundedCoordinates) {
  app();
  // Doubles, so that H / 3 is 7.33 and not the 7 of integer division.
  const double W = 34, H = 22;
  const Rect border{1, 1, 33, 21, "", "#3a4a3a", 1};
  // Lists run in painting order with the border on top. The bars of "en" are 6 wide and centred:
  // 14 to 20 around 17, and 8 to 14 around 11. The bands of "es" are 5.5, 11 and 5.5 high.
  const std::map<std::string, std::vector<Rect>> pictures = {
      {"de",
       {{0, 0, W, H / 3, "#000000", "", 0},
        {0, H / 3, W, 2 * H / 3, "#dd0000", "", 0},
        {0, 2 * H / 3, W, H, "#ffce00", "", 0},
        border}},
      {"en",
       {{0, 0, W, H, "#ffffff", "", 0},
        {14, 0, 20, H, "#cf142b", "", 0},
        {0, 8, W, 14, "#cf142b", "", 0},
        border}},
      {"es",
       {{0, 0, W, 5.5, "#aa151b", "", 0},
        {0, 5.5, W, 16.5, "#f1bf00", "", 0},
        {0, 16.5, W, H, "#aa151b", "", 0},
        border}},
  };
  for (const auto& [code, expected] : pictures) {
    SCOPED_TRACE(code);
    std::vector<Rect> got = drawn(app().flag_widgets.at(code));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].x1, expected[i].x1) << i;
      EXPECT_DOUBLE_EQ(got[i].y1, expected[i].y1) << i;
      EXPECT_DOUBLE_EQ(got[i].x2, expected[i].x2) << i;
      EXPECT_DOUBLE_EQ(got[i].y2, expected[i].y2) << i;
      EXPECT_EQ(got[i].fill, expected[i].fill) << i;
      // An empty outline in the table means "not compared"; for the bands the line width of 0 is
      // checked instead.
      if (!expected[i].outline.empty()) {
        EXPECT_EQ(got[i].outline, expected[i].outline) << i;
      }
      EXPECT_EQ(got[i].width, expected[i].width) << i;
    }
  }
  // The German bands really end between pixels.
  EXPECT_NE(drawn(app().flag_widgets.at("de"))[0].y2, 7.0);
}
