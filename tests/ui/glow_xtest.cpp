// Always on top and the glow ring, driven by the real timers of the running window.
#include "support/configure_spy.h"
#include "support/program.h"
#include "ui/ui_fixture.h"

// After gtest: Xlib defines None and friends as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace uitest;

namespace {

// What the window asks of the window manager about "above", seen as a window manager sees
// it: Xvfb runs none, so Tk's own read-back of -topmost never changes once mapped.
class AboveRequests {
 public:
  AboveRequests() : dpy_(XOpenDisplay(nullptr)) {
    if (!dpy_) std::abort();
    state_ = XInternAtom(dpy_, "_NET_WM_STATE", False);
    above_ = XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False);
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  ~AboveRequests() { XCloseDisplay(dpy_); }

  // The actions (0 remove, 1 add) requested for the main window since the last call.
  std::vector<long> taken() {
    Window frame = wrapper();
    std::vector<long> out;
    pump_for(0.1);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == ClientMessage && ev.xclient.message_type == state_ &&
          ev.xclient.window == frame &&
          (static_cast<Atom>(ev.xclient.data.l[1]) == above_ ||
           static_cast<Atom>(ev.xclient.data.l[2]) == above_))
        out.push_back(ev.xclient.data.l[0]);
    }
    return out;
  }

  // Whether the main window's own state property says "above".
  bool marked_above() {
    Window frame = wrapper();
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy_, frame, state_, 0, 64, False, XA_ATOM, &type, &format, &n,
                           &after, &data) == Success && data) {
      for (unsigned long i = 0; i < n; ++i)
        found = found || reinterpret_cast<Atom*>(data)[i] == above_;
      XFree(data);
    }
    return found;
  }

 private:
  // Tk keeps "." inside a wrapper window of its own; the wrapper talks to the manager.
  Window wrapper() {
    Window inner = std::stoul(eval({"winfo", "id", "."}), nullptr, 0);
    Window root_w, parent_w, *kids = nullptr;
    unsigned int n = 0;
    XQueryTree(dpy_, inner, &root_w, &parent_w, &kids, &n);
    if (kids) XFree(kids);
    return parent_w;
  }

  Display* dpy_;
  Atom state_, above_;
};

// Waits for the next glow step and returns the phase it set.
int next_phase() {
  int before = app()._glow_i;
  pump_until([&] { return app()._glow_i != before; }, 2);
  return app()._glow_i;
}

}  // namespace

TEST(AlwaysOnTop, OpensOnTopAndTheSwitchTogglesItAtOnce) {
  app();
  AboveRequests wm;
  EXPECT_TRUE(app().v_topmost.get());
  EXPECT_TRUE(wm.marked_above());
  std::string sw = find_widget(".", "-variable", app().v_topmost.name());
  ASSERT_FALSE(sw.empty());
  for (bool on : {false, true, false, true}) {
    click(sw);
    EXPECT_EQ(app().v_topmost.get(), on);
    EXPECT_EQ(wm.taken(), std::vector<long>{on ? 1L : 0L}) << on;
  }
  // The caption is a separate label: clicking it changes nothing.
  click(by_key("topmost"));
  EXPECT_TRUE(app().v_topmost.get());
  EXPECT_TRUE(wm.taken().empty());
}

TEST(AlwaysOnTop, AppliesWhateverTheVariableHoldsOnEveryCall) {
  app();
  AboveRequests wm;
  for (bool on : {false, false, true, true}) {
    app().v_topmost.set(on);
    app().apply_topmost();
    EXPECT_EQ(wm.taken(), std::vector<long>{on ? 1L : 0L}) << on;
  }
}

TEST(GlowRing, PhaseRunsThroughTheColoursAndOnlyActiveButtonsAreLit) {
  app();
  int phase = next_phase();
  for (int i = 0; i < 9; ++i) {
    int now = next_phase();
    EXPECT_EQ(now, (phase + 1) % 8);
    phase = now;
    EXPECT_EQ(opt(app().btn_start, "-highlightthickness"), "0");
  }

  app().clicking = true;  // no worker: only the flag that the ring reads
  for (int i = 0; i < 3; ++i) {
    int now = next_phase();
    EXPECT_EQ(opt(app().btn_start, "-highlightthickness"), "3");
    EXPECT_EQ(opt(app().btn_start, "-highlightbackground"), GLOW[now]);
    EXPECT_EQ(opt(app().btn_start, "-highlightcolor"), GLOW[now]);
  }
  app().clicking = false;
  next_phase();
  EXPECT_EQ(opt(app().btn_start, "-highlightthickness"), "0");
  EXPECT_EQ(opt(app().btn_stop, "-highlightthickness"), opt(app().btn_getpos, "-highlightthickness"));
}

// A button redraws on every configure: a step sets only what changes, so unlit buttons
// cost nothing and a lit one gets its new colour alone.
TEST(GlowRing, AStepSetsOnlyTheOptionsThatChange) {
  app();
  next_phase();
  testsupport::ConfigureSpy start(root(), app().btn_start), rec(root(), app().btn_rec),
      play(root(), app().btn_play);
  for (int i = 0; i < 3; ++i) next_phase();
  EXPECT_TRUE(start.calls().empty());
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_TRUE(play.calls().empty());

  app().clicking = true;
  next_phase();
  ASSERT_EQ(start.calls().size(), 1u);
  EXPECT_NE(start.calls()[0].find("-highlightthickness 3"), std::string::npos);
  start.clear();
  const int phase = next_phase();
  ASSERT_EQ(start.calls().size(), 1u);
  const std::string colour(GLOW[phase]);
  EXPECT_EQ(start.calls()[0], app().btn_start + " configure -highlightbackground " + colour +
                                  " -highlightcolor " + colour);
  start.clear();
  app().clicking = false;
  next_phase();
  next_phase();
  EXPECT_EQ(start.calls(),
            std::vector<std::string>{app().btn_start + " configure -highlightthickness 0"});
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_TRUE(play.calls().empty());
}

TEST(GlowRing, AFailingStepDoesNotStopTheTimer) {
  app();
  std::string start = app().btn_start;
  app().btn_start = ".gone_button";
  int a = next_phase();
  int b = next_phase();
  EXPECT_EQ(b, (a + 1) % 8);
  app().btn_start = start;
  app().clicking = true;
  next_phase();
  EXPECT_EQ(opt(start, "-highlightthickness"), "3");
  app().clicking = false;
  next_phase();
}
