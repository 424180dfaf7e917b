// Keys the layout lacks borrow a spare keycode only while they are in use: the desktop's key
// map is as it was afterwards, and the key still arrives as itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "support/key_state.h"
#include "support/probe_window.h"
#include "support/program.h"
#include "support/xvfb.h"
#include "win32/win32.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ProbeEvent;
using testsupport::ProbeWindow;

class SpareKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::ensure_display(); }
};

using testsupport::is_down;
using testsupport::key_map;
using testsupport::keycode_of;

// The map is given back a little after the key's last use, not at once.
bool map_becomes(const std::vector<KeySym>& want) {
  for (auto limit = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < limit; std::this_thread::sleep_for(50ms))
    if (key_map() == want) return true;
  return false;
}

// What the probe got once a release has come in: all of one key, a press first.
void expect_one_key(const std::vector<ProbeEvent>& events, KeySym keysym) {
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().type, KeyPress);
  EXPECT_EQ(events.back().type, KeyRelease);
  for (const ProbeEvent& e : events) {
    EXPECT_EQ(e.detail, events.front().detail);
    EXPECT_EQ(e.keysym, keysym) << XKeysymToString(e.keysym);
  }
}

std::vector<ProbeEvent> until_release(ProbeWindow& probe) {
  std::vector<ProbeEvent> events = probe.events();
  for (auto limit = std::chrono::steady_clock::now() + 3s;
       (events.empty() || events.back().type != KeyRelease) &&
       std::chrono::steady_clock::now() < limit;
       events = probe.events())
    std::this_thread::sleep_for(10ms);
  return events;
}

struct KeyCase {
  BYTE vk;
  KeySym keysym;
};

TEST_F(SpareKeys, KeyArrivesAsItselfAndTheMapIsGivenBack) {
  ProbeWindow probe(300, 300, 200, 100);
  probe.focus();
  for (KeyCase c : {KeyCase{0x7C, XK_F13}, KeyCase{0x87, XK_F24}, KeyCase{0x6C, XK_KP_Separator}}) {
    SCOPED_TRACE(XKeysymToString(c.keysym));
    ASSERT_EQ(keycode_of(c.keysym), 0) << "the test server's layout has the key";
    const std::vector<KeySym> before = key_map();
    probe.clear();
    keybd_event(c.vk, 0, 0, 0);
    keybd_event(c.vk, 0, KEYEVENTF_KEYUP, 0);
    std::vector<ProbeEvent> events = until_release(probe);
    expect_one_key(events, c.keysym);
    EXPECT_TRUE(map_becomes(before));
  }
}

// A replay stopped between press and release leaves the key down, and its release may come
// from another thread, or never.
TEST_F(SpareKeys, HeldKeyKeepsItsKeycodeUntilReleasedFromAnotherThread) {
  ProbeWindow probe(300, 300, 200, 100);
  probe.focus();
  const std::vector<KeySym> before = key_map();
  std::thread([] { keybd_event(0x7D, 0, 0, 0); }).join();  // F14; the thread ends
  std::this_thread::sleep_for(3s);  // well past the time a released key keeps its keycode
  const KeyCode code = keycode_of(XK_F14);
  ASSERT_NE(code, 0);
  EXPECT_TRUE(is_down(code));
  SHORT state = 0;
  std::thread([&] { state = GetAsyncKeyState(0x7D); }).join();
  EXPECT_NE(state & 0x8000, 0);

  std::thread([] { keybd_event(0x7D, 0, KEYEVENTF_KEYUP, 0); }).join();
  std::vector<ProbeEvent> events = until_release(probe);
  expect_one_key(events, XK_F14);
  EXPECT_EQ(events.back().detail, code);
  EXPECT_FALSE(is_down(code));
  EXPECT_TRUE(map_becomes(before));
}

// The program's end gives everything back before the process is gone, a key still down
// included, and sends no such key after it.
TEST_F(SpareKeys, EndOfTheProgramReleasesHeldKeysAndGivesEveryKeycodeBack) {
  ProbeWindow probe(300, 300, 200, 100);
  probe.focus();
  const std::vector<KeySym> before = key_map();
  const std::string tool = std::string(VARNOLL_BINARY_DIR) + "/tests/press_and_end";
  std::atomic<bool> done = false;
  std::string status;
  std::thread run([&] {
    status = testsupport::run(tool + " 0x7E 0x7F; echo $?");  // F15 held, then F16
    done = true;
  });
  // The probe reads as it goes, as a client does.
  std::vector<ProbeEvent> events;
  while (!done) {
    std::this_thread::sleep_for(10ms);
    events = probe.events();
  }
  run.join();
  ASSERT_EQ(status, "0\n");
  EXPECT_EQ(key_map(), before);
  events = probe.events();
  expect_one_key(events, XK_F15);
  ASSERT_FALSE(events.empty());
  EXPECT_FALSE(is_down(static_cast<KeyCode>(events.front().detail)));
}

// Giving a lent keycode back takes round trips to the server. Here they cannot end: the
// server is grabbed by another client and serves no one else. A key of the layout sent
// meanwhile from another thread does not wait for them.
TEST_F(SpareKeys, KeyOfTheLayoutIsNotHeldUpWhileALentKeycodeIsGivenBack) {
  const std::vector<KeySym> before = key_map();
  std::atomic<int> step = 0;
  keybd_event(0x7C, 0, 0, 0);  // F13, lent; given back two seconds after its release
  keybd_event(0x7C, 0, KEYEVENTF_KEYUP, 0);
  std::thread sender([&] {
    // Its connection is open, and has read the news of F13's binding, before the grab.
    keybd_event('B', 0, 0, 0);
    keybd_event('B', 0, KEYEVENTF_KEYUP, 0);
    step = 1;
    while (step != 2) std::this_thread::sleep_for(1ms);
    keybd_event('A', 0, 0, 0);
    keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
    step = 3;
  });
  while (step != 1) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(300ms);  // the returner has opened its connection
  Display* grabber = XOpenDisplay(nullptr);
  ASSERT_NE(grabber, nullptr);
  XGrabServer(grabber);
  XSync(grabber, False);
  std::this_thread::sleep_for(2s);  // the returner is due and waits for the server
  step = 2;
  for (auto limit = std::chrono::steady_clock::now() + 2s;
       step != 3 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(5ms);
  const bool sent_while_grabbed = step == 3;
  XUngrabServer(grabber);
  XCloseDisplay(grabber);
  sender.join();
  EXPECT_TRUE(sent_while_grabbed) << "the key waited for the returner's round trip";
  EXPECT_TRUE(map_becomes(before));
}

}  // namespace
