// Card builders, the caption registry and the explanation dialog, on the built window.
#include <cmath>

#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;

namespace {

// What the four sec_ cards must report for each option, as strings, since Tk hands option values
// back as text.
const Options SECTION = {{"-bg", std::string(SUR)},
                         {"-fg", std::string(GOLD)},
                         {"-font", font("Segoe UI", 11, "bold")},
                         {"-bd", "1"},
                         {"-relief", "solid"},
                         {"-labelanchor", "nw"},
                         {"-padx", "12"},
                         {"-pady", "10"},
                         {"-highlightthickness", "0"}};
const Options SECTION_PACK = {{"-fill", "x"}, {"-padx", "14"}, {"-pady", "7"}, {"-side", "top"}};

const Options GROUP = {{"-bg", std::string(BG)},
                       {"-fg", std::string(GL)},
                       {"-font", font("Segoe UI", 13, "bold")},
                       {"-bd", "0"},
                       {"-labelanchor", "nw"},
                       {"-padx", "6"},
                       {"-pady", "6"},
                       {"-highlightbackground", std::string(GOLD)},
                       {"-highlightcolor", std::string(GOLD)},
                       {"-highlightthickness", "2"}};
// The pair in -pady is the space above and below: 10 pixels over the card, 4 under it.
const Options GROUP_PACK = {{"-fill", "x"}, {"-padx", "10"}, {"-pady", "10 4"}};

const Options INFO_BUTTON = {{"-text", "?"},
                             {"-bg", std::string(GOLD)},
                             {"-fg", "#0b160b"},
                             {"-font", font("Segoe UI", 11, "bold")},
                             {"-bd", "0"},
                             {"-width", "3"},
                             {"-padx", "2"},
                             {"-pady", "0"},
                             {"-cursor", "hand2"},
                             {"-activebackground", "#f0d070"},
                             {"-activeforeground", "#0b160b"}};

// The explanation dialogs open at the moment (children of "." of the dialog's class).
std::vector<std::string> open_dialogs() {
  // A child counts as a dialog when it is its own toplevel. Ordinary widgets inside the main
  // window name another window there and drop out.
  std::vector<std::string> out;
  for (const std::string& w : children("."))
    if (eval({"winfo", "toplevel", w}) == w && tk_class(w) != "Tk" && w != ".") out.push_back(w);
  return out;
}

// Gives the dialog's path when exactly one is open after the call. None at all, or one left over
// from earlier, both give an empty string, so a caller's check for empty catches either case.
std::string open_info(const std::string& key) {
  app().show_info(key);
  std::vector<std::string> dialogs = open_dialogs();
  return dialogs.size() == 1 ? dialogs[0] : std::string();
}

// Destroys the dialogs directly instead of through their Close button, then lets Tk work off the
// events that follow, so the next step starts without them.
void close_all() {
  for (const std::string& d : open_dialogs()) eval({"destroy", d});
  root().update();
}

// Integer division in C++ cuts toward zero, so -101 / 2 is -50, while floor gives -51. The two
// differ for odd negative numbers, which is the case the centring test sets up.
int floor_half(int a) { return static_cast<int>(std::floor(a / 2.0)); }

}  // namespace

TEST(Cards, SectionAndGroupCardsCarryTheirOptionsAndPacking) {
  app();
  for (const char* key : {"sec_time", "sec_click", "sec_ctrl", "sec_stats"}) {
    SCOPED_TRACE(key);
    expect_options(by_key(key), SECTION, key);
    expect_pack(by_key(key), SECTION_PACK, key);
    // All four cards sit directly in the group card, which in turn sits in the window's body.
    EXPECT_EQ(parent(by_key(key)), by_key("grp_click"));
  }
  expect_options(by_key("grp_click"), GROUP, "grp_click");
  expect_pack(by_key("grp_click"), GROUP_PACK, "grp_click");
  EXPECT_EQ(parent(by_key("grp_click")), app().body);
}

TEST(Cards, AnExplanationKeyGivesAStripWithTheInfoButtonOnTop) {
  app();
  for (const auto& [key, strip_bg] : {std::pair{"sec_time", SUR}, std::pair{"sec_click", SUR},
                                      std::pair{"sec_ctrl", SUR}}) {
    SCOPED_TRACE(key);
    std::string card = by_key(key);
    // The first packed child is the topmost one, so this checks the strip's place as well as its
    // presence.
    std::string strip = packed(card).at(0);
    EXPECT_EQ(tk_class(strip), "Frame");
    EXPECT_EQ(opt(strip, "-bg"), strip_bg);
    EXPECT_EQ(pack_opt(strip, "-fill"), "x");
    ASSERT_EQ(children(strip).size(), 1u);
    std::string button = children(strip)[0];
    expect_options(button, INFO_BUTTON, key);
    EXPECT_EQ(pack_opt(button, "-side"), "right");
  }
  // Without an explanation key the content starts at the top of the card.
  EXPECT_EQ(packed(by_key("grp_click")).at(0), by_key("sec_time"));
  // This card also begins with a Frame, so the class alone would not tell it from a strip. Its
  // first child being the clicks caption shows that it is content.
  EXPECT_EQ(tk_class(packed(by_key("sec_stats")).at(0)), "Frame");
  EXPECT_EQ(children(packed(by_key("sec_stats")).at(0)).at(0), by_key("clicks"));
}

TEST(Cards, InfoButtonsOpenTheirOwnExplanation) {
  app();
  // Pairs each card with the text its button must show, so buttons wired to each other's
  // explanation would fail.
  for (const auto& [card, info] : {std::pair{"sec_time", "info_time"},
                                   std::pair{"sec_click", "info_click"},
                                   std::pair{"sec_ctrl", "info_ctrl"}}) {
    SCOPED_TRACE(card);
    std::string button = children(packed(by_key(card)).at(0)).at(0);
    // invoke runs the button's command without a pointer, so this test does not depend on where
    // the button is on the screen.
    eval({button, "invoke"});
    std::vector<std::string> dialogs = open_dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    // The dialog's second child is the message, between the question mark and the Close button.
    std::string message = children(dialogs[0]).at(1);
    EXPECT_EQ(opt(message, "-text"), text(app().lang, info));
    // The next round expects exactly one open dialog, so this one has to go first.
    close_all();
  }
}

TEST(Cards, BuildersMakeWidgetsWithoutTextAndRegisterThem) {
  app();
  const Options plain = {{"-bg", std::string(SUR)},
                         {"-fg", std::string(TEXT)},
                         {"-font", font("Segoe UI", 10)}};
  for (const char* key : {"clock", "hotkey", "status", "clicks", "runtime"})
    expect_options(by_key(key), plain, key);
  expect_options(by_key("topmost"),
                 {{"-bg", std::string(BG)},
                  {"-fg", std::string(MUTED)},
                  {"-font", font("Segoe UI", 9)}},
                 "topmost");
  // Options other than the three are passed on; the caption is registered, and unpacked.
  size_t before = app().widgets.size();
  // The scratch frame is never packed, so what is built in it leaves the layout of the real window
  // as it was.
  std::string scratch = eval({"frame", ".scratch_lbl"});
  std::string l = app().lbl(scratch, "h", {"-fg", "#123456", "-anchor", "e", "-width", 7});
  EXPECT_EQ(app().widgets.size(), before + 1);
  EXPECT_EQ(app().widgets.back(), std::make_pair(l, std::string("h")));
  expect_options(l,
                 {{"-bg", std::string(SUR)},
                  {"-fg", "#123456"},
                  {"-font", font("Segoe UI", 10)},
                  {"-anchor", "e"},
                  {"-width", "7"},
                  {"-text", ""}},
                 "scratch caption");
  EXPECT_EQ(eval({"winfo", "manager", l}), "");

  // Cards too are made without a title and registered, each once, in call order.
  std::string s = app().section(scratch, "sec_time", "info_time");
  std::string g = app().group(scratch, "grp_click");
  // One caption and two cards make three entries. The strip and info button that section adds are
  // not registered, or the count would be higher.
  ASSERT_EQ(app().widgets.size(), before + 3);
  EXPECT_EQ(app().widgets[before + 1], std::make_pair(s, std::string("sec_time")));
  EXPECT_EQ(app().widgets[before + 2], std::make_pair(g, std::string("grp_click")));
  EXPECT_EQ(opt(s, "-text"), "");
  EXPECT_EQ(opt(g, "-text"), "");
  // Unlike the caption, the cards pack themselves into their parent, in call order.
  EXPECT_EQ(packed(scratch), (std::vector<std::string>{s, g}));
  EXPECT_EQ(packed(s).size(), 1u);  // the strip
  EXPECT_TRUE(packed(g).empty());
  // The new entries are the last three, so cutting back to the old size removes just these. Left
  // in, they would name destroyed widgets and upset the test that compares the whole registry.
  app().widgets.resize(before);
  eval({"destroy", scratch});
}

// The keys start and stop appear twice, first for the click controls and then for the macro
// controls. Order therefore matters: it is what tells the two pairs apart when a key is looked up
// by position.
TEST(Registry, HoldsTheCaptionsInBuildOrder) {
  app();
  const std::vector<std::string> keys = {
      "topmost",    "grp_click",  "sec_time",    "clock",     "sched",      "sec_click",
      "interval",   "h",          "m",           "s",         "ms",         "button",
      "left",       "right",      "position",    "cur",       "fix",        "getpos",
      "limit",      "count",      "sec_ctrl",    "hotkey",    "start",      "stop",
      "status",     "grp_macro",  "hotkey_rec",  "hotkey_play", "start",    "stop",
      "reps",       "loop",       "rec_moves",   "macro_name", "save",      "macro_list",
      "load",       "delete",     "sec_stats",   "clicks",    "runtime"};
  // Guards the expected list itself, so that a key lost while editing it shows up here and not as
  // a puzzling mismatch below.
  ASSERT_EQ(keys.size(), 41u);
  std::vector<std::string> got;
  for (const auto& [w, key] : app().widgets) got.push_back(key);
  EXPECT_EQ(got, keys);

  for (const auto& [w, key] : app().widgets) {
    // Each of these four widget classes has a -text option, which a registered caption needs.
    std::string kind = tk_class(w);
    EXPECT_TRUE(kind == "Label" || kind == "Labelframe" || kind == "Radiobutton" ||
                kind == "Button")
        << key << " is a " << kind;
  }
  const std::pair<const char*, const std::string*> fields[] = {
      {"left", &app().rb_left},   {"right", &app().rb_right},   {"cur", &app().rb_cur},
      {"fix", &app().rb_fix},     {"getpos", &app().btn_getpos}, {"start", &app().btn_start},
      {"stop", &app().btn_stop}};
  for (const auto& [key, field] : fields) EXPECT_EQ(by_key(key), *field) << key;
  // Index 1 asks for the second entry with the key, here the macro's play button; without an index
  // the first one is meant.
  EXPECT_EQ(by_key("start", 1), app().btn_play);
  EXPECT_EQ(by_key("stop", 1), app().btn_playstop);
  // Rendered by their owners, never by the registry.
  for (const std::string* w : {&app().title_lbl, &app().subtitle_lbl, &app().desc_lbl,
                               &app().copyright_lbl, &app().status_lbl, &app().hint_lbl,
                               &app().clock_lbl, &app().date_lbl, &app().clicks_lbl,
                               &app().runtime_lbl, &app().cb_hotkey, &app().btn_rec,
                               &app().macro_status_lbl, &app().cb_hotkey_rec,
                               &app().cb_hotkey_play, &app().macro_combo})
    for (const auto& [r, key] : app().widgets) EXPECT_NE(r, *w) << key;
}

TEST(InfoDialog, IsATransientFixedSizeDialogInTheCurrentLanguage) {
  // The dialog takes its texts when it opens, so the language has to be set before that.
  app().set_lang("en");
  std::string dlg = open_info("info_time");
  ASSERT_FALSE(dlg.empty());
  EXPECT_EQ(eval({"wm", "title", dlg}), text("en", "info"));
  EXPECT_EQ(opt(dlg, "-bg"), BG);
  EXPECT_EQ(eval({"wm", "transient", dlg}), ".");
  EXPECT_EQ(eval({"wm", "resizable", dlg}), "0 0");

  std::vector<std::string> parts = packed(dlg);
  // In packing order these are the question mark, the message and the Close button.
  ASSERT_EQ(parts.size(), 3u);
  expect_options(parts[0],
                 {{"-text", "?"},
                  {"-bg", std::string(BG)},
                  {"-fg", std::string(GOLD)},
                  {"-font", font("Segoe UI", 22, "bold")}},
                 "mark");
  expect_pack(parts[0], {{"-pady", "14 0"}}, "mark");
  EXPECT_EQ(tk_class(parts[1]), "Message");
  expect_options(parts[1],
                 {{"-text", text("en", "info_time")},
                  {"-bg", std::string(BG)},
                  {"-fg", std::string(TEXT)},
                  {"-font", font("Segoe UI", 10)},
                  {"-width", "420"},
                  {"-justify", "left"}},
                 "message");
  expect_pack(parts[1], {{"-padx", "20"}, {"-pady", "12"}}, "message");
  // -width limits the length of the text lines, not the whole widget. The 40 pixels more leave
  // room for its border and padding.
  EXPECT_LE(winfo("reqwidth", parts[1]), 420 + 2 * 20);
  expect_options(parts[2],
                 {{"-text", text("en", "close")},
                  {"-bg", std::string(GREEN)},
                  {"-fg", "#0b160b"},
                  {"-font", font("Segoe UI", 10, "bold")},
                  {"-bd", "0"},
                  {"-width", "14"},
                  {"-cursor", "hand2"},
                  {"-activebackground", std::string(GL)}},
                 "close");
  expect_pack(parts[2], {{"-pady", "0 16"}}, "close");

  // A switch while the dialog is open leaves it in its language.
  app().set_lang("de");
  EXPECT_EQ(opt(parts[1], "-text"), text("en", "info_time"));
  EXPECT_EQ(eval({"wm", "title", dlg}), text("en", "info"));
  close_all();
}

TEST(InfoDialog, IsCentredByFloorDivisionAlsoOffScreenAndOverASmallerWindow) {
  app();
  // Measure the dialog once to make both differences odd and negative.
  std::string probe = open_info("info_click");
  ASSERT_FALSE(probe.empty());
  // The size depends on the text, so the measured dialog and those in the cases below use the same
  // explanation.
  int w = winfo("width", probe), h = winfo("height", probe);
  close_all();

  struct Case {
    int pw, ph, px, py;
  };
  // The first two cases differ in parity. In the third the window is 101 narrower and 51 lower
  // than the dialog, so x is -37 - 51 = -88 and y is -21 - 26 = -47; cutting toward zero would
  // give -87 and -46.
  const Case cases[] = {{600, 820, 40, 30}, {601, 821, 0, 0}, {w - 101, h - 51, -37, -21}};
  // The usual minimum of 580x640 could keep the window from shrinking to the third case's size; it
  // is put back at the end.
  eval({"wm", "minsize", ".", 1, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph));
    // The plus sign stays in front of a negative number: "+-37" means 37 pixels beyond the left
    // edge, whereas "-37" would count from the right edge.
    eval({"wm", "geometry", ".",
          std::to_string(c.pw) + "x" + std::to_string(c.ph) + "+" + std::to_string(c.px) + "+" +
              std::to_string(c.py)});
    // A geometry request takes effect while events are handled, and the dialog must be placed
    // against the new position, not the old one.
    pump_until([&] { return winfo("width", ".") == c.pw && winfo("x", ".") == c.px; });
    std::string dlg = open_info("info_click");
    ASSERT_FALSE(dlg.empty());
    pump_for(0.1);
    EXPECT_EQ(winfo("x", dlg), c.px + floor_half(c.pw - w));
    EXPECT_EQ(winfo("y", dlg), c.py + floor_half(c.ph - h));
    close_all();
  }
  eval({"wm", "minsize", ".", 580, 640});
  // Gives the window back a known size and place, and waits for it, so later tests do not inherit
  // the last case.
  eval({"wm", "geometry", ".", "600x820+0+0"});
  pump_until([] { return winfo("width", ".") == 600 && winfo("height", ".") == 820; });
}

TEST(InfoDialog, HoldsALocalGrabUntilClosed) {
  app().set_lang("de");
  std::string dlg = open_info("info_ctrl");
  ASSERT_FALSE(dlg.empty());
  // The grab may come a little after the dialog is created, so it is waited for before any click
  // is tried.
  ASSERT_TRUE(pump_until([&] { return eval({"grab", "current"}) == dlg; }));
  // A local grab holds back input to this application's other windows and leaves other programs
  // alone.
  EXPECT_EQ(eval({"grab", "status", dlg}), "local");
  // Asks which window gets the focus when the dialog has it, an answer that does not depend on the
  // X server having granted it yet.
  EXPECT_EQ(eval({"focus", "-lastfor", dlg}), dlg);

  // A real click on a flag of the main window goes nowhere while the dialog is open...
  click(app().flag_widgets.at("es"));
  EXPECT_EQ(app().lang, "de");
  // ...and so does one on an info button: no second dialog.
  click(children(packed(by_key("sec_time")).at(0)).at(0));
  EXPECT_EQ(open_dialogs().size(), 1u);

  // The Close button ends dialog and grab; the window takes clicks again.
  click(packed(dlg).at(2));
  EXPECT_TRUE(open_dialogs().empty());
  EXPECT_EQ(eval({"grab", "current"}), "");
  // The same click as before now works, which shows that the grab had stopped the earlier one and
  // that it had not simply missed the flag.
  click(app().flag_widgets.at("es"));
  EXPECT_EQ(app().lang, "es");
  app().set_lang("de");
}

TEST(InfoDialog, ClosingByTheWindowManagerEndsTheGrabToo) {
  app();
  std::string dlg = open_info("info_time");
  ASSERT_TRUE(pump_until([&] { return eval({"grab", "current"}) == dlg; }));
  // wm frame gives the X id in hexadecimal with 0x in front; base 0 lets stoul read it. The
  // message goes out over a separate connection and comes back as an event, so the loop has to run
  // before the dialog can close.
  testsupport::request_close(std::stoul(eval({"wm", "frame", dlg}), nullptr, 0));
  EXPECT_TRUE(pump_until([] { return open_dialogs().empty(); }, 5));
  EXPECT_EQ(eval({"grab", "current"}), "");
}

TEST(InfoDialog, TakesItsGrabOnceItShowsWhenItCannotAtOnce) {
  app();
  // A dialog transient for a withdrawn window stays unmapped: no grab can take yet.
  eval({"wm", "withdraw", "."});
  pump_until([] { return eval({"winfo", "viewable", "."}) == "0"; });
  std::string dlg = open_info("info_time");
  ASSERT_FALSE(dlg.empty());
  // Gives a grab that comes too early time to show up, so that the two checks below mean
  // something.
  pump_for(0.2);
  EXPECT_EQ(eval({"winfo", "viewable", dlg}), "0");
  EXPECT_EQ(eval({"grab", "current"}), "");

  // Showing the main window lets its transient dialog be mapped too, and from then on the grab can
  // succeed.
  eval({"wm", "deiconify", "."});
  EXPECT_TRUE(pump_until([&] { return eval({"grab", "current"}) == dlg; }, 5));
  EXPECT_EQ(eval({"grab", "status", dlg}), "local");
  EXPECT_EQ(eval({"focus", "-lastfor", dlg}), dlg);
  close_all();
  // Here the dialog was destroyed directly, without its Close button, and the grab must be gone
  // all the same.
  EXPECT_EQ(eval({"grab", "current"}), "");
}
