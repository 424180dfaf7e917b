// The language flags and the rendering of every text in the current language.
#include "core/varnoll.h"
#include "ui/build.h"

namespace {

struct Band {
  double x1, y1, x2, y2;
  const char* fill;
};

// The flag's size and the half width of the English cross's bars, scaled to the display.
struct FlagSize {
  double w = ui::px(34), h = ui::px(22), bar = ui::px(3);
};

// Real division throughout: the canvas takes the unrounded coordinates.
std::vector<Band> flag_picture(const std::string& lang, const FlagSize& f) {
  const double W = f.w, H = f.h;
  if (lang == "de")
    return {{0, 0, W, H / 3, "#000000"},
            {0, H / 3, W, (2 * H) / 3, "#dd0000"},
            {0, (2 * H) / 3, W, H, "#ffce00"}};
  if (lang == "es")
    return {{0, 0, W, H / 4, "#aa151b"},
            {0, H / 4, W, (3 * H) / 4, "#f1bf00"},
            {0, (3 * H) / 4, W, H, "#aa151b"}};
  return {{0, 0, W, H, "#ffffff"},
          {W / 2 - f.bar, 0, W / 2 + f.bar, H, "#cf142b"},
          {0, H / 2 - f.bar, W, H / 2 + f.bar, "#cf142b"}};
}

}  // namespace

std::string Varnoll::make_flag(const std::string& parent, const std::string& code) {
  const FlagSize size;
  std::string flag = ui::make(root, "canvas", parent,
                              {"-width", static_cast<int>(size.w), "-height",
                               static_cast<int>(size.h), "-bg", SUR, "-highlightthickness",
                               ui::px(2), "-highlightbackground", SUR, "-cursor", "hand2"});
  for (const Band& b : flag_picture(code, size))
    root.eval({flag, "create", "rectangle", b.x1, b.y1, b.x2, b.y2, "-fill", b.fill,
               "-width", 0});
  const double inset = ui::px(1);
  root.eval({flag, "create", "rectangle", inset, inset, size.w - inset, size.h - inset,
             "-outline", "#3a4a3a", "-width", ui::px(1)});
  std::string command = "varnoll_flag_" + code;
  root.command(command, [this, code] { set_lang(code); });
  root.eval({"bind", flag, "<Button-1>", command});
  flag_widgets[code] = flag;
  return flag;
}

void Varnoll::set_lang(const std::string& code) {
  lang = code;
  apply_language();
}

void Varnoll::apply_language() {
  root.eval({"wm", "title", ".", L("win") + " \u2014 " + L("subtitle")});
  root.configure(title_lbl, {"-text", L("win")});
  root.configure(subtitle_lbl, {"-text", L("subtitle")});
  root.configure(desc_lbl, {"-text", L("desc")});
  root.configure(copyright_lbl, {"-text", L("copyright")});
  for (const auto& [widget, key] : widgets) {
    try {
      root.configure(widget, {"-text", L(key)});
    } catch (...) {
      // This caption keeps its old text; the others still follow the language.
    }
  }
  for (const auto& [code, flag] : flag_widgets)
    root.configure(flag, {"-highlightbackground", code == lang ? GOLD : SUR});
  refresh_status();
  refresh_macro_status();
  update_rec_button();
  update_hint();
}
