// The macro status line and the record button. Both widgets belong to the macro panel; a
// window built without them (tests, a partial build) simply shows nothing here.
#include <cstddef>
#include <mutex>

#include "core/varnoll.h"
#include "recorder/macro_rules.h"

namespace {

constexpr const char* REC_BG_RECORDING = "#e05555";
constexpr const char* REC_BG_IDLE = "#b85c5c";
constexpr const char* REC_FG = "#160b0b";

}  // namespace

void Varnoll::macro_status(std::string_view key,
                           const std::vector<std::pair<std::string, long long>>& fmt) {
  if (macro_status_lbl.empty()) return;
  const std::string text = L(key);
  root.configure(macro_status_lbl, {"-text", fmt.empty() ? text : fill_placeholders(text, fmt)});
}

void Varnoll::refresh_macro_status() {
  if (recording) {
    macro_status("m_recording");
  } else if (playing) {
    macro_status("m_playing");
  } else {
    std::size_t n;
    {
      std::lock_guard hold(macro_events_lock);
      n = macro_events.size();
    }
    if (n > 0)
      macro_status("m_ready", {{"n", static_cast<long long>(n)}});
    else
      macro_status("m_idle");
  }
}

void Varnoll::update_rec_button() {
  if (btn_rec.empty()) return;
  if (recording)
    root.configure(btn_rec, {"-text", rec_caption(lang, true), "-bg", REC_BG_RECORDING,
                             "-fg", REC_FG});
  else
    root.configure(btn_rec, {"-text", rec_caption(lang, false), "-bg", REC_BG_IDLE,
                             "-fg", REC_FG});
}
