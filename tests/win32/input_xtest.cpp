// Synthetic input through the layer lands on a real window of a real X server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/probe_expect.h"
#include "support/probe_window.h"
#include "support/record_observer.h"
#include "support/xvfb.h"
#include "win32/win32.h"
#include "xdotool.h"

namespace {

using testsupport::DeviceRecord;
using testsupport::expect_button;
using testsupport::ProbeEvent;
using testsupport::ProbeWindow;
using testsupport::RecordObserver;

class Input : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::ensure_display(); }
};

struct ButtonCase {
  const char* name;
  DWORD down;
  DWORD up;
  unsigned x_button;
};

constexpr ButtonCase BUTTON_CASES[] = {
    {"left", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 1},
    {"right", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 3},
    {"middle", MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 2},
};

TEST_F(Input, ClickLandsOnTheWindowAtTheCursorPosition) {
  ProbeWindow probe(200, 150, 300, 200);
  int i = 0;
  for (const ButtonCase& c : BUTTON_CASES) {
    SCOPED_TRACE(c.name);
    const int x = 250 + 40 * i, y = 200 + 30 * i++;
    probe.clear();
    ASSERT_TRUE(SetCursorPos(x, y));
    mouse_event(c.down, 0, 0, 0, 0);
    mouse_event(c.up, 0, 0, 0, 0);
    std::vector<ProbeEvent> events = probe.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    expect_button(events[0], ButtonPress, c.x_button, x, y);
    expect_button(events[1], ButtonRelease, c.x_button, x, y);
  }
}

TEST_F(Input, ClickReachesTheServerOnceAtTheCursorPosition) {
  RecordObserver observer;
  ASSERT_TRUE(SetCursorPos(77, 88));
  mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
  ASSERT_TRUE(observer.wait_until([](auto& e) { return e.size() >= 3; }));
  std::vector<DeviceRecord> events = observer.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, MotionNotify);
  EXPECT_EQ(events[1].type, ButtonPress);
  EXPECT_EQ(events[2].type, ButtonRelease);
  for (const DeviceRecord& e : events) {
    EXPECT_EQ(e.root_x, 77);
    EXPECT_EQ(e.root_y, 88);
  }
  EXPECT_EQ(observer.count(ButtonPress, 3), 1u);
  EXPECT_LE(events[1].server_time, events[2].server_time);
}

// Another thread of the process, whose connection shares no queue with the caller's, sees
// the move once SetCursorPos has returned, as on Windows.
TEST_F(Input, CursorMoveHasTakenEffectForTheProcessWhenItReturns) {
  for (int x : {101, 202, 303}) {
    ASSERT_TRUE(SetCursorPos(x, 9));
    POINT p{-1, -1};
    std::thread([&] { GetCursorPos(&p); }).join();
    EXPECT_EQ(p.x, x);
  }
}

POINT pointer_seen_elsewhere() {
  POINT p{-1, -1};
  std::thread([&] { GetCursorPos(&p); }).join();
  return p;
}

// Runs `calls` on the calling thread while another client holds the server, which then acts
// on nobody else's requests: they pile up in their connections, and once it lets go the
// server takes them connection by connection, in no order of their own. Gives whether
// `calls` returned before the hold ended; `then` runs right after them, held or not.
bool returns_while_the_server_is_held(const std::function<void()>& calls,
                                      const std::function<void()>& then = [] {}) {
  std::atomic<bool> held{false}, returned{false}, early{false};
  std::thread holder([&] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XGrabServer(display);
    XSync(display, False);
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    early = returned.load();
    XUngrabServer(display);
    XCloseDisplay(display);
  });
  while (!held) std::this_thread::yield();
  calls();
  returned = true;
  then();
  holder.join();
  return early;
}

void click_left() { mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0); }

// A thread that clicks each time it is told to, with its connection open from the start
// (a new one cannot open while the server is held).
class Clicker {
 public:
  Clicker()
      : thread_([this] {
          POINT opened;
          GetCursorPos(&opened);
          ready_ = true;
          for (;;) {
            while (!go_ && !stop_) std::this_thread::yield();
            if (stop_) return;
            go_ = false;
            click_left();
          }
        }) {
    while (!ready_) std::this_thread::yield();
  }
  ~Clicker() {
    stop_ = true;
    thread_.join();
  }
  void click() { go_ = true; }

 private:
  std::atomic<bool> ready_{false}, go_{false}, stop_{false};
  std::thread thread_;
};

// SetCursorPos returns before the server has acted on the move, but a click sent after it
// lands at the moved-to point: from the same thread, whose connection carries both, and from
// another one, whose click must wait for the move. Another client moves the pointer away
// before each round, so a click that overtook its move would land there.
TEST_F(Input, ClickSentRightAfterAMoveLandsAtTheMovedToPoint) {
  ProbeWindow probe(100, 100, 400, 300);
  POINT opened;
  GetCursorPos(&opened);
  for (const bool other_thread : {false, true}) {
    SCOPED_TRACE(other_thread ? "click from another thread" : "click from the same thread");
    Clicker clicker;
    for (int round = 0; round < 6; ++round) {
      const int x = 150 + 40 * round, y = 160 + 10 * round;
      win32_tests::xdotool({"mousemove", "620", "380"});
      probe.clear();
      EXPECT_TRUE(returns_while_the_server_is_held([&] {
        ASSERT_TRUE(SetCursorPos(x, y));
        if (other_thread)
          clicker.click();
        else
          click_left();
      }));
      std::vector<ProbeEvent> events = probe.wait_for(2);
      ASSERT_EQ(events.size(), 2u);
      expect_button(events[0], ButtonPress, 1, x, y);
      expect_button(events[1], ButtonRelease, 1, x, y);
    }
  }
}

// The thread that moved sees its move, although the server had not acted on it when
// SetCursorPos returned: its query waits behind the move.
TEST_F(Input, CursorPositionAfterAMoveIsTheMovedToPoint) {
  POINT opened;
  GetCursorPos(&opened);
  for (int round = 0; round < 4; ++round) {
    const int x = 300 + 50 * round, y = 200 + 20 * round;
    win32_tests::xdotool({"mousemove", "700", "600"});
    POINT p{-1, -1};
    EXPECT_TRUE(returns_while_the_server_is_held([&] { ASSERT_TRUE(SetCursorPos(x, y)); },
                                                 [&] { GetCursorPos(&p); }));
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
  }
}

// A click run at a fixed position moves the pointer there before every click, the same point
// each time. Whatever moved the pointer away in between, the next click still lands there.
TEST_F(Input, ClicksAtAFixedPositionLandThereWhateverMovedThePointerInBetween) {
  struct Mover {
    const char* name;
    std::function<void(int, int)> move;
  };
  const Mover movers[] = {
      {"a warp by another client",
       [](int x, int y) {
         win32_tests::xdotool({"mousemove", std::to_string(x), std::to_string(y)});
       }},
      {"an XTest move by another client",
       [](int x, int y) {
         Display* other = XOpenDisplay(nullptr);
         ASSERT_NE(other, nullptr);
         XTestFakeMotionEvent(other, -1, x, y, CurrentTime);
         XCloseDisplay(other);  // waits for the server
       }},
      {"another thread of the process",
       [](int x, int y) { std::thread([=] { SetCursorPos(x, y); }).join(); }},
  };
  ProbeWindow probe(100, 100, 400, 300);
  const int x = 150, y = 160;
  for (const Mover& m : movers) {
    SCOPED_TRACE(m.name);
    std::thread([&] {  // a thread of its own, as a click run has
      for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) {  // a run at a 20 ms interval
          ASSERT_TRUE(SetCursorPos(x, y));
          click_left();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m.move(x + 200, y + 100 + round);
        ASSERT_EQ(pointer_seen_elsewhere().x, x + 200);
        probe.clear();
        ASSERT_TRUE(SetCursorPos(x, y));
        click_left();
        std::vector<ProbeEvent> events = probe.wait_for(2);
        ASSERT_EQ(events.size(), 2u);
        expect_button(events[0], ButtonPress, 1, x, y);
        expect_button(events[1], ButtonRelease, 1, x, y);
      }
    }).join();
  }
}

// Button and key input is queued and the call returns; it must still be on its way at once,
// not wait in the thread's buffer until its next call, which for a click worker at a long
// interval may be minutes away.
TEST_F(Input, QueuedInputArrivesWhileItsThreadWaits) {
  ProbeWindow probe(100, 100, 200, 200);
  probe.focus();
  ASSERT_TRUE(SetCursorPos(150, 150));
  std::mutex lock;
  std::condition_variable done;
  bool checked = false;
  std::thread sender([&] {
    mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    keybd_event('Q', 0, 0, 0);
    keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
    std::unique_lock guard(lock);
    done.wait(guard, [&] { return checked; });
  });
  std::vector<ProbeEvent> events = probe.wait_for(4);
  {
    std::lock_guard guard(lock);
    checked = true;
  }
  done.notify_all();
  sender.join();
  ASSERT_EQ(events.size(), 4u);
  expect_button(events[0], ButtonPress, 1, 150, 150);
  expect_button(events[1], ButtonRelease, 1, 150, 150);
  EXPECT_EQ(events[2].type, KeyPress);
  EXPECT_EQ(events[2].keysym, static_cast<KeySym>(XK_q));
  EXPECT_EQ(events[3].type, KeyRelease);
}

TEST_F(Input, FlagsGivenTogetherAreEachActedOnDownBeforeUp) {
  ProbeWindow probe(100, 100, 200, 200);
  ASSERT_TRUE(SetCursorPos(150, 160));
  mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTDOWN |
                  MOUSEEVENTF_RIGHTUP,
              0, 0, 0, 0);
  std::vector<ProbeEvent> events = probe.wait_for(4);
  ASSERT_EQ(events.size(), 4u);
  expect_button(events[0], ButtonPress, 1, 150, 160);
  expect_button(events[1], ButtonRelease, 1, 150, 160);
  expect_button(events[2], ButtonPress, 3, 150, 160);
  expect_button(events[3], ButtonRelease, 3, 150, 160);
}

TEST_F(Input, ClickOutsideTheWindowDoesNotReachIt) {
  ProbeWindow probe(100, 100, 100, 100);
  ASSERT_TRUE(SetCursorPos(400, 400));
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  ASSERT_TRUE(SetCursorPos(150, 150));
  mouse_event(MOUSEEVENTF_MIDDLEDOWN | MOUSEEVENTF_MIDDLEUP, 0, 0, 0, 0);
  std::vector<ProbeEvent> events = probe.wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].detail, 2u);
}

struct KeyCase {
  BYTE vk;
  KeySym keysym;  // unshifted, or with Shift for the keypad digits
};

// Each group the table must cover, at least once.
constexpr KeyCase KEY_CASES[] = {
    {'A', XK_a},           {'Z', XK_z},           {'0', XK_0},          {'7', XK_7},
    {0x70, XK_F1},         {0x7B, XK_F12},        {0x7C, XK_F13},       {0x87, XK_F24},
    {0x25, XK_Left},       {0x28, XK_Down},       {0x21, XK_Prior},     {0x22, XK_Next},
    {0x24, XK_Home},       {0x23, XK_End},        {0x2D, XK_Insert},    {0x2E, XK_Delete},
    {0x60, XK_KP_0},       {0x67, XK_KP_7},       {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},
    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},
    {0x10, XK_Shift_L},    {0xA0, XK_Shift_L},    {0xA1, XK_Shift_R},   {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},  {0xA4, XK_Alt_L},      {0xA5, XK_Alt_R},     {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},    {0x0D, XK_Return},     {0x09, XK_Tab},       {0x1B, XK_Escape},
    {0x20, XK_space},      {0x08, XK_BackSpace},  {0xBA, XK_semicolon}, {0xBB, XK_equal},
    {0xBC, XK_comma},      {0xBD, XK_minus},      {0xBE, XK_period},    {0xBF, XK_slash},
    {0xC0, XK_grave},      {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
};

TEST_F(Input, KeyReachesTheFocusedWindow) {
  ProbeWindow probe(300, 300, 200, 100);
  probe.focus();
  for (const KeyCase& c : KEY_CASES) {
    SCOPED_TRACE("vk " + std::to_string(c.vk) + " " + XKeysymToString(c.keysym));
    probe.clear();
    keybd_event(c.vk, 0, 0, 0);
    keybd_event(c.vk, 0, KEYEVENTF_KEYUP, 0);
    std::vector<ProbeEvent> events = probe.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, KeyPress);
    EXPECT_EQ(events[1].type, KeyRelease);
    EXPECT_EQ(events[0].detail, events[1].detail);
    EXPECT_TRUE(events[0].keysym == c.keysym || events[0].shifted == c.keysym)
        << XKeysymToString(events[0].keysym);
  }
}

TEST_F(Input, ExtendedKeyFlagChangesNothing) {
  ProbeWindow probe(300, 300, 200, 100);
  probe.focus();
  keybd_event(0x25, 0, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(0x25, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  std::vector<ProbeEvent> events = probe.wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, KeyPress);
  EXPECT_EQ(events[0].keysym, static_cast<KeySym>(XK_Left));
  EXPECT_EQ(events[1].type, KeyRelease);
}

TEST_F(Input, KeysOutsideTheTableSendNothing) {
  ProbeWindow probe(300, 300, 200, 100);
  probe.focus();
  for (BYTE vk : {BYTE{0}, BYTE{0x07}, BYTE{0xFF}}) keybd_event(vk, 0, 0, 0);
  keybd_event('B', 0, 0, 0);  // the end mark
  keybd_event('B', 0, KEYEVENTF_KEYUP, 0);
  std::vector<ProbeEvent> events = probe.wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].keysym, static_cast<KeySym>(XK_b));
}

// Every thread has a connection of its own; one left open per ended thread would soon use up
// the server's clients (256 by default).
TEST_F(Input, ConnectionsCloseWhenTheirThreadEnds) {
  for (int i = 0; i < 300; ++i) {
    BOOL ok = FALSE;
    std::thread([&] { ok = SetCursorPos(i, i); }).join();
    ASSERT_TRUE(ok) << "thread " << i;
  }
}

TEST_F(Input, WithoutDisplayEveryCallFailsQuietly) {
  std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  std::thread([] {
    POINT p{7, 8};
    EXPECT_FALSE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 7);
    EXPECT_FALSE(SetCursorPos(1, 1));
    mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    keybd_event('A', 0, 0, 0);
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
    EXPECT_EQ(SetWindowsHookExW(WH_MOUSE_LL, [](int, WPARAM, LPARAM) -> LRESULT { return 0; },
                                nullptr, 0),
              nullptr);
    // The message queue needs no display.
    EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0));
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  }).join();
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
