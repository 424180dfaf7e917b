// The language flags and the rendering of every text in the current language.
#include "core/varnoll.h"
#include "ui/build.h"

namespace {

struct Band {
  double x1, y1, x2, y2;
  const char* fill;
};

constexpr double W = 34, H = 22;

// Real division throughout: the canvas takes the unrounded coordinates.
std::vector<Band> flag_picture(const std::string& lang) {
  if (lang == "de")
    return {{0, 0, W, H / 3, "#000000"},
            {0, H / 3, W, (2 * H) / 3, "#dd0000"},
            {0, (2 * H) / 3, W, H, "#ffce00"}};
  if (lang == "es")
    return {{0, 0, W, H / 4, "#aa151b"},
            {0, H / 4, W, (3 * H) / 4, "#f1bf00"},
            {0, (3 * H) / 4, W, H, "#aa151b"}};
  return {{0, 0, W, H, "#ffffff"},
          {W / 2 - 3, 0, W / 2 + 3, H, "#cf142b"},
          {0, H / 2 - 3, W, H / 2 + 3, "#cf142b"}};
}

}  // namespace

std::string Varnoll::make_flag(const std::string& parent, const std::string& code) {
  std::string flag = ui::make(root, "canvas", parent,
                              {"-width", static_cast<int>(W), "-height", static_cast<int>(H),
                               "-bg", SUR, "-highlightthickness", 2, "-highlightbackground",
                               SUR, "-cursor", "hand2"});
  for (const Band& b : flag_picture(code))
    root.eval({flag, "create", "rectangle", b.x1, b.y1, b.x2, b.y2, "-fill", b.fill,
               "-width", 0});
  root.eval({flag, "create", "rectangle", 1, 1, W - 1, H - 1, "-outline", "#3a4a3a",
             "-width", 1});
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
