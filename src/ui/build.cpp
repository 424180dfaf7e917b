#include "ui/build.h"

#include <cmath>

namespace ui {

namespace {

// Until the scale is read, sizes are as given.
int display_dpi = 96;

}  // namespace

void read_display_scale(tk::Root& root) {
  // Tk's scaling is pixels per point: 4/3 at 96 dpi. On Windows it comes from the system
  // DPI that the process declared itself aware of; on X11 from the server's screen size.
  const double dpi = std::stod(root.eval({"tk", "scaling"})) * 72;
  if (std::isfinite(dpi) && dpi >= 1) display_dpi = static_cast<int>(std::lround(dpi));
}

int px(int n) { return static_cast<int>(std::lround(n * display_dpi / 96.0)); }

std::string pad(int before, int after) { return tk::list({px(before), px(after)}); }

std::string make(tk::Root& root, std::string_view kind, const std::string& parent,
                 const tk::Words& options) {
  std::string path = root.child(parent);
  tk::Words words{kind, path};
  words.insert(words.end(), options.begin(), options.end());
  root.eval(words);
  return path;
}

std::string row(tk::Root& root, const std::string& parent, const tk::Words& pack) {
  std::string r = make(root, "frame", parent, {"-bg", SUR});
  root.pack(r, pack);
  return r;
}

tk::Words operator+(tk::Words a, const tk::Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string list_of(tk::Root& root, const tk::Words& elements) {
  tk::Words words{"list"};
  words.insert(words.end(), elements.begin(), elements.end());
  return root.eval(words);
}

std::string fkey_names(tk::Root& root) {
  tk::Words names;
  for (const auto& [name, vk] : FKEYS) names.emplace_back(name);
  return list_of(root, names);
}

std::string utf8(const std::filesystem::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace ui
