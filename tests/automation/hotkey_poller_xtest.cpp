// The hotkey poller against real key presses from another client, with another window
// holding the keyboard focus.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "automation/app.h"
#include "support/program.h"

namespace {

using namespace std::chrono_literals;

// A press as a hand makes it: down for a tenth of a second, then up for as long before the
// next one. A poll must fall into each phase for the poller to see it.
void press(const std::string& key, double seconds = 0.1) {
  testsupport::run("xdotool keydown " + key + " sleep " + std::to_string(seconds) + " keyup " +
                   key + " sleep 0.1");
}

// Runs the event loop for a while, so that every posted call has run.
void settle(std::chrono::milliseconds how_long = 150ms) {
  apptest::pump_until([] { return false; }, how_long);
}

std::size_t key_presses(const std::vector<testsupport::ProbeEvent>& events, KeySym sym) {
  std::size_t n = 0;
  for (const auto& e : events) n += e.type == KeyPress && e.keysym == sym;
  return n;
}

class HotkeyPoller : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    v.v_hotkey.set("F6");
    v.v_hotkey_rec.set("F7");
    v.v_hotkey_play.set("F8");
    probe.focus();
    settle();
    probe.clear();
  }
  void TearDown() override {
    v.v_hotkey.set("F6");
    AppTest::TearDown();
  }
};

TEST_F(HotkeyPoller, F6StartsAndStopsAClickRunWhileAnotherWindowHasTheFocus) {
  ASSERT_FALSE(v.clicking);
  press("F6");
  ASSERT_TRUE(apptest::pump_until([&] { return v.clicking.load(); }, 2s)) << "no start";
  // The run clicks into the probe, and the probe got the key: nothing was swallowed.
  std::size_t clicks = 0;
  for (const auto& e : probe.wait_for(4, 2s)) clicks += e.type == ButtonPress;
  EXPECT_GE(clicks, 1u);
  EXPECT_EQ(key_presses(probe.events(), XK_F6), 1u);

  press("F6");
  EXPECT_TRUE(apptest::pump_until([&] { return !v.clicking.load(); }, 2s)) << "no stop";
  EXPECT_EQ(key_presses(probe.events(), XK_F6), 2u);
}

TEST_F(HotkeyPoller, HoldingTheKeyPostsOnceAndTheNextPressAgain) {
  // Held for a third of a second: about ten polls see it down, the first one counts.
  press("F6", 0.35);
  settle();
  EXPECT_TRUE(v.clicking) << "a held key toggled more than once, or never";
  press("F6");
  EXPECT_TRUE(apptest::pump_until([&] { return !v.clicking.load(); }, 2s));
  settle();
  EXPECT_FALSE(v.clicking);
}

TEST_F(HotkeyPoller, ModifiersDoNotMatterAndOtherKeysDoNothing) {
  press("ctrl+F6");
  EXPECT_TRUE(apptest::pump_until([&] { return v.clicking.load(); }, 2s));
  v.stop_clicking();
  press("F5");
  press("a");
  settle();
  EXPECT_FALSE(v.clicking);
}

TEST_F(HotkeyPoller, AReassignedKeyTakesEffectAtTheNextPoll) {
  v.v_hotkey.set("F9");
  EXPECT_EQ(v._hotkey_vk.load(), 120);
  press("F6");
  settle();
  EXPECT_FALSE(v.clicking) << "the old key still acts";
  press("F9");
  EXPECT_TRUE(apptest::pump_until([&] { return v.clicking.load(); }, 2s));
  press("F9");
  EXPECT_TRUE(apptest::pump_until([&] { return !v.clicking.load(); }, 2s));
}

}  // namespace
