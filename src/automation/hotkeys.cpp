#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/tables.h"
#include "core/varnoll.h"

namespace {

// The three roles, always handled in this order: click, record, play.
struct HotkeyRole {
  tk::StringVar Varnoll::*name;
  std::string_view default_name;
  int fallback_vk;
  std::atomic<int> Varnoll::*vk;
  std::string Varnoll::*list;
  std::string_view placeholder;
};

const std::array<HotkeyRole, 3> ROLES{{
    {&Varnoll::v_hotkey, "F6", 117, &Varnoll::_hotkey_vk, &Varnoll::cb_hotkey, "{k1}"},
    {&Varnoll::v_hotkey_rec, "F7", 118, &Varnoll::_hotkey_rec_vk, &Varnoll::cb_hotkey_rec,
     "{k2}"},
    {&Varnoll::v_hotkey_play, "F8", 119, &Varnoll::_hotkey_play_vk, &Varnoll::cb_hotkey_play,
     "{k3}"},
}};

std::size_t fkey_position(std::string_view name) {
  for (std::size_t i = 0; i < FKEYS.size(); ++i)
    if (FKEYS[i].first == name) return i;
  return 0;
}

bool taken(const std::vector<std::string>& used, std::string_view key) {
  return std::find(used.begin(), used.end(), key) != used.end();
}

// The key a role gets: its own when valid and free, otherwise the first free key at or after
// the role's default, wrapping from F12 to F1.
std::string free_key(std::string key, std::string_view default_name,
                     const std::vector<std::string>& used) {
  if (fkey_code(key) == 0) key = default_name;
  if (!taken(used, key)) return key;
  const std::size_t start = fkey_position(default_name);
  for (std::size_t i = 0; i < FKEYS.size(); ++i) {
    std::string_view candidate = FKEYS[(start + i) % FKEYS.size()].first;
    if (!taken(used, candidate)) return std::string(candidate);
  }
  return std::string(default_name);
}

// Sets a flag for as long as the guard lives, also when what it guards throws.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void Varnoll::resolve_hotkey_conflicts() {
  std::vector<std::string> used;
  for (const HotkeyRole& role : ROLES) {
    tk::StringVar& variable = this->*role.name;
    // Read anew for each role: a nested resolution may have settled this one already.
    const std::string current = variable.get();
    std::string key = free_key(current, role.default_name, used);
    if (current != key) variable.set(key);  // runs _sync_hotkey at once
    used.push_back(std::move(key));
  }
}

void Varnoll::_sync_hotkey() {
  ++sync_hotkey_runs;
  const std::string click = v_hotkey.get(), rec = v_hotkey_rec.get(), play = v_hotkey_play.get();
  if ((click == rec || click == play || rec == play) && !_resolving) {
    FlagGuard guard(_resolving);
    resolve_hotkey_conflicts();
  }
  for (const HotkeyRole& role : ROLES) {
    const int vk = fkey_code((this->*role.name).get());
    (this->*role.vk) = vk != 0 ? vk : role.fallback_vk;
  }
  if (!hint_lbl.empty() && root.exists(hint_lbl)) update_hint();
  if (!cb_hotkey.empty() && root.exists(cb_hotkey)) refresh_hotkey_choices();
}

void Varnoll::refresh_hotkey_choices() {
  std::array<std::string, 3> names;
  for (std::size_t i = 0; i < ROLES.size(); ++i) names[i] = (this->*ROLES[i].name).get();
  for (std::size_t i = 0; i < ROLES.size(); ++i) {
    const std::string& list = this->*ROLES[i].list;
    // The macro panel's lists come later than the click list; skip what is not built.
    if (list.empty() || !root.exists(list)) continue;
    tk::Words values{"list"};
    for (const auto& [key, vk] : FKEYS) {
      bool other = false;
      for (std::size_t j = 0; j < names.size(); ++j) other = other || (j != i && names[j] == key);
      if (!other) values.emplace_back(key);
    }
    root.configure(list, {"-values", root.eval(values)});
  }
}

void Varnoll::update_hint() {
  const std::string text = L("hint");
  std::array<std::string, 3> names;
  for (std::size_t i = 0; i < ROLES.size(); ++i) names[i] = (this->*ROLES[i].name).get();
  // One pass, so that a name that looks like a placeholder is shown as it is.
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t role = 0;
    while (role < ROLES.size() && text.compare(at, ROLES[role].placeholder.size(),
                                               ROLES[role].placeholder) != 0)
      ++role;
    if (role < ROLES.size()) {
      out += names[role];
      at += ROLES[role].placeholder.size();
    } else {
      out += text[at++];
    }
  }
  root.configure(hint_lbl, {"-text", out});
}
