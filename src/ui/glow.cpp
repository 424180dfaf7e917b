// Always on top, and the pulsing ring around the buttons of whatever is running.
#include "core/varnoll.h"

#include "core/tables.h"
#include "ui/build.h"

void Varnoll::apply_topmost() {
  root.eval({"wm", "attributes", ".", "-topmost", v_topmost.get() ? 1 : 0});
}

void Varnoll::glow_loop() {
  try {
    _glow_i = (_glow_i + 1) % static_cast<int>(GLOW.size());
    std::string_view colour = GLOW[static_cast<std::size_t>(_glow_i)];
    const std::pair<const std::string*, bool> rings[] = {
        {&btn_start, clicking.load()}, {&btn_rec, recording.load()}, {&btn_play, playing.load()}};
    // Only what changes is set: a button redraws on every configure, and three unlit ones
    // redrawn eight times a second were most of what the idle window cost. The rings look
    // the same either way.
    for (const auto& [button, lit] : rings) {
      if (button->empty()) continue;  // not built
      if (lit)
        root.configure_changed(*button, {"-highlightthickness", ui::px(ui::GLOW_RING),
                                         "-highlightbackground", colour, "-highlightcolor",
                                         colour});
      else
        root.configure_changed(*button, {"-highlightthickness", 0});
    }
  } catch (...) {
    // A failed step leaves the rings as they are; the next one tries again.
  }
  root.after(120, [this] { glow_loop(); });
}
