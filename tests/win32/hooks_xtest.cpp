// The low-level hooks and the thread message queue, against a real X server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/extensions/XTest.h>

#include "support/probe_window.h"
#include "support/xvfb.h"
#include "win32/win32.h"
#include "xdotool.h"

namespace {

using namespace std::chrono_literals;
using win32_tests::xdotool;

constexpr UINT WM_APP = 0x8000;
constexpr UINT CMD_UNHOOK = WM_APP + 1;   // the hook thread removes its hooks
constexpr UINT CMD_REHOOK = WM_APP + 2;   // and installs them again
constexpr UINT CMD_MARK = WM_APP + 3;     // logs a mark
constexpr UINT CMD_BUSY = WM_APP + 4;     // stays out of GetMessageW for a while
constexpr std::chrono::milliseconds busy_time = 1s;

// What the hook procedures were called with, or a mark that the hook thread logged.
struct Seen {
  enum Kind { mouse, key, mark } kind;
  int code;
  UINT message;
  DWORD thread;
  MSLLHOOKSTRUCT m;
  KBDLLHOOKSTRUCT k;
};

class Log {
 public:
  void add(const Seen& s) {
    {
      std::lock_guard guard(lock_);
      seen_.push_back(s);
    }
    changed_.notify_all();
  }
  void clear() {
    std::lock_guard guard(lock_);
    seen_.clear();
  }
  std::vector<Seen> all() {
    std::lock_guard guard(lock_);
    return seen_;
  }
  std::vector<Seen> wait_for(const std::function<bool(const std::vector<Seen>&)>& done,
                             std::chrono::milliseconds timeout = 3s) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, timeout, [&] { return done(seen_); });
    return seen_;
  }
  std::vector<Seen> wait_for_count(std::size_t n) {
    return wait_for([n](auto& s) { return s.size() >= n; });
  }
  std::vector<Seen> wait_for_mark(UINT id) {
    return wait_for([id](auto& s) {
      for (const Seen& e : s)
        if (e.kind == Seen::mark && e.message == id) return true;
      return false;
    });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

Log hook_log;

LRESULT mouse_proc(int code, WPARAM wParam, LPARAM lParam) {
  Seen s{Seen::mouse, code, static_cast<UINT>(wParam), GetCurrentThreadId(),
         *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam), {}};
  hook_log.add(s);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT key_proc(int code, WPARAM wParam, LPARAM lParam) {
  Seen s{Seen::key, code, static_cast<UINT>(wParam), GetCurrentThreadId(), {},
         *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)};
  hook_log.add(s);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void mark(UINT id) {
  hook_log.add(Seen{Seen::mark, 0, id, GetCurrentThreadId(), {}, {}});
}

// A thread that installs both hooks and runs the message loop until WM_QUIT, the way a
// recording thread does, obeying the commands above on the way.
class HookThread {
 public:
  HookThread() {
    thread_ = std::thread([this] { body(); });
    std::unique_lock guard(lock_);
    ready_cv_.wait(guard, [&] { return ready_; });
  }
  ~HookThread() {
    if (thread_.joinable()) quit();
  }

  DWORD id() const { return id_; }
  bool hooked() const { return mouse_ && key_; }

  void post(UINT message) { EXPECT_TRUE(PostThreadMessageW(id_, message, 0, 0)); }
  int quit() {
    post(WM_QUIT);
    thread_.join();
    return result_;
  }

 private:
  void hook() {
    mouse_ = SetWindowsHookExW(WH_MOUSE_LL, mouse_proc, nullptr, 0);
    key_ = SetWindowsHookExW(WH_KEYBOARD_LL, key_proc, nullptr, 0);
  }
  void unhook() {
    if (mouse_) { EXPECT_TRUE(UnhookWindowsHookEx(mouse_)); }
    if (key_) { EXPECT_TRUE(UnhookWindowsHookEx(key_)); }
    EXPECT_FALSE(UnhookWindowsHookEx(mouse_)) << "removed already";
    mouse_ = key_ = nullptr;
  }
  void obey(UINT command) {
    if (command == CMD_UNHOOK) unhook();
    if (command == CMD_REHOOK) hook();
    if (command == CMD_BUSY) {
      mark(CMD_BUSY);
      std::this_thread::sleep_for(busy_time);
    }
    mark(command);
  }
  void body() {
    id_ = GetCurrentThreadId();
    hook();
    {
      std::lock_guard guard(lock_);
      ready_ = true;
    }
    ready_cv_.notify_all();
    MSG msg;
    int r;
    while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
      obey(msg.message);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    result_ = r;
    unhook();
  }

  std::thread thread_;
  std::mutex lock_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  std::atomic<DWORD> id_{0};
  HHOOK mouse_ = nullptr;
  HHOOK key_ = nullptr;
  int result_ = 99;
};

class Hooks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::ensure_display(); }
  void SetUp() override { hook_log.clear(); }
};

// What a case expects of one hook call; -1 leaves a field unchecked.
struct Want {
  UINT message;
  LONG x = -1, y = -1;
  int vk = -1;
  int data_word = 0;  // the high word of mouseData
};

std::string describe(const Seen& s) {
  return "message " + std::to_string(s.message) + " at " + std::to_string(s.m.pt.x) + "," +
         std::to_string(s.m.pt.y) + " vk " + std::to_string(s.k.vkCode);
}

void expect_seen(const std::vector<Seen>& seen, const std::vector<Want>& want, DWORD thread) {
  ASSERT_EQ(seen.size(), want.size()) << (seen.empty() ? "nothing" : describe(seen.back()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i) + ": " + describe(seen[i]));
    const Seen& s = seen[i];
    const Want& w = want[i];
    EXPECT_EQ(s.code, HC_ACTION);
    EXPECT_EQ(s.thread, thread) << "called on the installing thread";
    EXPECT_EQ(s.message, w.message);
    if (s.kind == Seen::mouse) {
      if (w.x >= 0) { EXPECT_EQ(s.m.pt.x, w.x); }
      if (w.y >= 0) { EXPECT_EQ(s.m.pt.y, w.y); }
      EXPECT_EQ(static_cast<SHORT>(s.m.mouseData >> 16), w.data_word);
      EXPECT_NE(s.m.time, 0u);
    } else {
      ASSERT_EQ(s.kind, Seen::key);
      if (w.vk >= 0) { EXPECT_EQ(s.k.vkCode, static_cast<DWORD>(w.vk)); }
      bool up = w.message == WM_KEYUP || w.message == WM_SYSKEYUP;
      EXPECT_EQ((s.k.flags & LLKHF_UP) != 0, up);
      EXPECT_NE(s.k.time, 0u);
    }
  }
}

struct XdotoolCase {
  std::vector<std::string> args;
  std::vector<Want> want;
};

const XdotoolCase XDOTOOL_CASES[] = {
    {{"mousemove", "300", "400"}, {{WM_MOUSEMOVE, 300, 400}}},
    {{"click", "1"}, {{WM_LBUTTONDOWN, 300, 400}, {WM_LBUTTONUP, 300, 400}}},
    {{"mousemove", "310", "20", "click", "3"},
     {{WM_MOUSEMOVE, 310, 20}, {WM_RBUTTONDOWN, 310, 20}, {WM_RBUTTONUP, 310, 20}}},
    {{"click", "2"}, {{WM_MBUTTONDOWN, 310, 20}, {WM_MBUTTONUP, 310, 20}}},
    // The wheel: one message per step and none for X's release; extra buttons as X buttons.
    {{"click", "4"}, {{WM_MOUSEWHEEL, 310, 20, -1, WHEEL_DELTA}}},
    {{"click", "5"}, {{WM_MOUSEWHEEL, 310, 20, -1, -WHEEL_DELTA}}},
    {{"click", "6"}, {{WM_MOUSEHWHEEL, 310, 20, -1, -WHEEL_DELTA}}},
    {{"click", "7"}, {{WM_MOUSEHWHEEL, 310, 20, -1, WHEEL_DELTA}}},
    {{"click", "8"}, {{WM_XBUTTONDOWN, 310, 20, -1, XBUTTON1}, {WM_XBUTTONUP, 310, 20, -1, XBUTTON1}}},
    {{"click", "9"}, {{WM_XBUTTONDOWN, 310, 20, -1, XBUTTON2}, {WM_XBUTTONUP, 310, 20, -1, XBUTTON2}}},
    {{"key", "a"}, {{WM_KEYDOWN, -1, -1, 'A'}, {WM_KEYUP, -1, -1, 'A'}}},
    {{"key", "F6"}, {{WM_KEYDOWN, -1, -1, 0x75}, {WM_KEYUP, -1, -1, 0x75}}},
    {{"key", "KP_Enter"}, {{WM_KEYDOWN, -1, -1, 0x0D}, {WM_KEYUP, -1, -1, 0x0D}}},
    // xdotool releases the keys of a combination in the order it pressed them.
    {{"key", "shift+Right"},
     {{WM_KEYDOWN, -1, -1, 0xA0}, {WM_KEYDOWN, -1, -1, 0x27}, {WM_KEYUP, -1, -1, 0xA0},
      {WM_KEYUP, -1, -1, 0x27}}},
    // Alt makes system keys, unless Ctrl is held too; F10 is one by itself.
    {{"keydown", "Alt_L", "key", "x", "keyup", "Alt_L"},
     {{WM_SYSKEYDOWN, -1, -1, 0xA4}, {WM_SYSKEYDOWN, -1, -1, 'X'}, {WM_SYSKEYUP, -1, -1, 'X'},
      {WM_SYSKEYUP, -1, -1, 0xA4}}},
    {{"keydown", "Control_L", "keydown", "Alt_L", "key", "x", "keyup", "Alt_L", "keyup",
      "Control_L"},
     {{WM_KEYDOWN, -1, -1, 0xA2}, {WM_KEYDOWN, -1, -1, 0xA4}, {WM_KEYDOWN, -1, -1, 'X'},
      {WM_KEYUP, -1, -1, 'X'}, {WM_KEYUP, -1, -1, 0xA4}, {WM_KEYUP, -1, -1, 0xA2}}},
    {{"key", "F10"}, {{WM_SYSKEYDOWN, -1, -1, 0x79}, {WM_SYSKEYUP, -1, -1, 0x79}}},
};

TEST_F(Hooks, SeeInputOfAnotherProcess) {
  HookThread hooks;
  ASSERT_TRUE(hooks.hooked());
  for (const XdotoolCase& c : XDOTOOL_CASES) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    hook_log.clear();
    xdotool(c.args);
    expect_seen(hook_log.wait_for_count(c.want.size()), c.want, hooks.id());
  }
  EXPECT_EQ(hooks.quit(), 0);
}

TEST_F(Hooks, KeyRecordCarriesScanCodeAndAltFlag) {
  HookThread hooks;
  xdotool({"keydown", "Alt_L", "key", "a", "keyup", "Alt_L"});
  std::vector<Seen> seen = hook_log.wait_for_count(4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].k.vkCode, DWORD{'A'});
  EXPECT_EQ(seen[1].k.scanCode, 30u) << "X keycode 38 less 8";
  EXPECT_EQ(seen[1].k.flags, LLKHF_ALTDOWN);
  EXPECT_EQ(seen[2].k.flags, LLKHF_ALTDOWN | LLKHF_UP);
}

TEST_F(Hooks, SeeTheLayersOwnInputFromAnotherThread) {
  HookThread hooks;
  ASSERT_TRUE(SetCursorPos(123, 456));
  mouse_event(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
  keybd_event(0xA1, 0, 0, 0);  // right Shift
  keybd_event(0xA1, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(0x7C, 0, 0, 0);  // F13, which the test server's layout lacks
  keybd_event(0x7C, 0, KEYEVENTF_KEYUP, 0);
  // Queued without a reply, and nothing else asks the server anything: the hooks are told
  // all the same.
  std::vector<Want> want = {
      {WM_MOUSEMOVE, 123, 456},       {WM_RBUTTONDOWN, 123, 456}, {WM_RBUTTONUP, 123, 456},
      {WM_KEYDOWN, -1, -1, 0xA1},     {WM_KEYUP, -1, -1, 0xA1},
      {WM_KEYDOWN, -1, -1, 0x7C},     {WM_KEYUP, -1, -1, 0x7C},
  };
  expect_seen(hook_log.wait_for_count(want.size()), want, hooks.id());
}

// Input made while the thread is away reaches its hooks when it is back in GetMessageW, and
// before a message posted after that input, as on Windows.
TEST_F(Hooks, AreCalledOnlyInsideGetMessageBeforeLaterPosts) {
  HookThread hooks;
  hooks.post(CMD_BUSY);
  hook_log.wait_for_mark(CMD_BUSY);  // the thread is busy now
  xdotool({"mousemove", "50", "60"});
  hooks.post(CMD_MARK);
  std::vector<Seen> seen = hook_log.wait_for_count(4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].message, CMD_BUSY);
  EXPECT_EQ(seen[1].message, CMD_BUSY) << "no hook call while the thread is away";
  EXPECT_EQ(seen[2].message, WM_MOUSEMOVE);
  EXPECT_EQ(seen[2].m.pt.x, 50);
  EXPECT_EQ(seen[3].message, CMD_MARK);
}

// Windows holds input back until every low-level hook has returned; X never waits for the
// recording client, so a hook thread that is busy elsewhere delays nothing.
TEST_F(Hooks, NeverHoldInputBack) {
  testsupport::ProbeWindow probe(400, 400, 100, 100);
  HookThread hooks;
  hooks.post(CMD_BUSY);
  hook_log.wait_for_mark(CMD_BUSY);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(SetCursorPos(450, 450));
  mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  EXPECT_EQ(probe.wait_for(2, busy_time).size(), 2u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, busy_time / 2);
  EXPECT_EQ(hook_log.all().size(), 1u) << "the thread is still busy";
  EXPECT_EQ(hook_log.wait_for_count(5).size(), 5u) << "and is told afterwards";
}

// The server passes recorded input on only when it writes to some client; on a desktop
// where no window takes the input and no client asks anything, the hooks must be told all
// the same, and of every event the server handled at once, not just the first.
TEST_F(Hooks, AreToldOfInputWhileTheServerIsOtherwiseQuiet) {
  Display* sender = XOpenDisplay(nullptr);
  ASSERT_NE(sender, nullptr);
  XTestFakeMotionEvent(sender, -1, 7, 9, 0);  // the root window, nobody's input
  XSync(sender, False);
  HookThread hooks;
  XTestFakeMotionEvent(sender, -1, 5, 6, 0);
  XFlush(sender);
  expect_seen(hook_log.wait_for_count(1), {{WM_MOUSEMOVE, 5, 6}}, hooks.id());
  hook_log.clear();
  // Press and release in one go, and nothing asked of the server afterwards.
  XTestFakeButtonEvent(sender, 3, True, 0);
  XTestFakeButtonEvent(sender, 3, False, 0);
  XTestFakeButtonEvent(sender, 1, True, 0);
  XTestFakeButtonEvent(sender, 1, False, 0);
  XFlush(sender);
  expect_seen(hook_log.wait_for_count(4),
              {{WM_RBUTTONDOWN, 5, 6}, {WM_RBUTTONUP, 5, 6}, {WM_LBUTTONDOWN, 5, 6},
               {WM_LBUTTONUP, 5, 6}},
              hooks.id());
  EXPECT_EQ(hooks.quit(), 0);
  XCloseDisplay(sender);
}

TEST_F(Hooks, CanBeRemovedAndInstalledAgain) {
  HookThread hooks;
  hooks.post(CMD_UNHOOK);
  hook_log.wait_for_mark(CMD_UNHOOK);
  xdotool({"mousemove", "11", "12", "key", "b"});
  std::this_thread::sleep_for(300ms);  // time for anything recorded to be delivered
  hooks.post(CMD_REHOOK);
  hook_log.wait_for_mark(CMD_REHOOK);
  xdotool({"mousemove", "21", "22"});
  std::vector<Seen> seen = hook_log.wait_for_count(3);
  ASSERT_EQ(seen.size(), 3u) << describe(seen.back());
  EXPECT_EQ(seen[0].message, CMD_UNHOOK);
  EXPECT_EQ(seen[1].message, CMD_REHOOK);
  EXPECT_EQ(seen[2].message, WM_MOUSEMOVE);
  EXPECT_EQ(seen[2].m.pt.x, 21);
  EXPECT_EQ(hooks.quit(), 0);
}

TEST_F(Hooks, RefuseWhatWindowsRefuses) {
  auto proc = [](int, WPARAM, LPARAM) -> LRESULT { return 0; };
  EXPECT_EQ(SetWindowsHookExW(2, proc, nullptr, 0), nullptr) << "WH_KEYBOARD";
  EXPECT_EQ(SetWindowsHookExW(WH_MOUSE_LL, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookExW(WH_MOUSE_LL, proc, nullptr, GetCurrentThreadId()), nullptr)
      << "low-level hooks are global";
  EXPECT_FALSE(UnhookWindowsHookEx(nullptr));
  EXPECT_EQ(CallNextHookEx(nullptr, HC_ACTION, WM_MOUSEMOVE, 0), 0);
}

// A hook left installed is released with its thread; otherwise the server's clients (256
// by default, two per recording) would soon run out.
TEST_F(Hooks, ThreadThatEndsHookedReleasesItsRecording) {
  for (int i = 0; i < 150; ++i) {
    bool hooked = false;
    std::thread([&] { hooked = SetWindowsHookExW(WH_KEYBOARD_LL, key_proc, nullptr, 0); })
        .join();
    ASSERT_TRUE(hooked) << "thread " << i;
  }
}

std::size_t open_files() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// The recording's two connections are closed with the thread's last hook, and only then.
TEST_F(Hooks, RemovingTheLastHookReleasesTheRecording) {
  std::thread([] {
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));  // the thread's own connection, which stays
    std::size_t before = open_files();
    HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouse_proc, nullptr, 0);
    HHOOK key = SetWindowsHookExW(WH_KEYBOARD_LL, key_proc, nullptr, 0);
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(key, nullptr);
    std::size_t hooked = open_files();
    EXPECT_GE(hooked, before + 2);
    EXPECT_TRUE(UnhookWindowsHookEx(key));
    EXPECT_EQ(open_files(), hooked);
    EXPECT_TRUE(UnhookWindowsHookEx(mouse));
    EXPECT_EQ(open_files(), hooked - 2);
  }).join();
}

TEST(MessageQueue, PostNeedsTheTargetsQueueAndQuitEndsTheLoop) {
  std::atomic<DWORD> id{0};
  std::atomic<bool> go{false};
  std::vector<MSG> got;
  int result = 99;
  std::thread worker([&] {
    id = GetCurrentThreadId();
    while (!go) std::this_thread::sleep_for(1ms);
    MSG msg;
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) got.push_back(msg);
  });
  while (!id) std::this_thread::sleep_for(1ms);
  EXPECT_NE(id.load(), 0u);
  EXPECT_FALSE(PostThreadMessageW(id, WM_APP, 0, 0)) << "no queue before GetMessageW";
  EXPECT_FALSE(PostThreadMessageW(0, WM_APP, 0, 0));
  go = true;
  auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!PostThreadMessageW(id, WM_APP, 1, 2) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(PostThreadMessageW(id, WM_APP + 1, 7, static_cast<LPARAM>(-9)));
  EXPECT_TRUE(PostThreadMessageW(id, WM_QUIT, 0, 0));
  PostThreadMessageW(id, WM_APP + 2, 0, 0);  // after the quit: never taken
  worker.join();
  EXPECT_EQ(result, 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_APP);
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(got[0].lParam, 2);
  EXPECT_EQ(got[1].message, WM_APP + 1);
  EXPECT_EQ(got[1].lParam, -9);
  EXPECT_EQ(got[1].hwnd, nullptr);
  EXPECT_FALSE(PostThreadMessageW(id, WM_APP, 0, 0)) << "the queue ends with its thread";
}

TEST(MessageQueue, InstallingAHookMakesTheQueueAndFiltersPassQuit) {
  testsupport::ensure_display();
  std::thread([] {
    DWORD self = GetCurrentThreadId();
    EXPECT_EQ(self, GetCurrentThreadId());
    EXPECT_FALSE(PostThreadMessageW(self, WM_APP, 0, 0));
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, key_proc, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    EXPECT_TRUE(PostThreadMessageW(self, WM_APP, 0, 0));
    EXPECT_TRUE(PostThreadMessageW(self, WM_APP + 1, 0, 0));
    EXPECT_TRUE(PostThreadMessageW(self, WM_QUIT, 0, 0));
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, WM_APP + 1, WM_APP + 1), TRUE);
    EXPECT_EQ(msg.message, WM_APP + 1);
    EXPECT_EQ(GetMessageW(&msg, nullptr, WM_APP + 1, WM_APP + 1), FALSE) << "WM_QUIT";
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
  }).join();
}

TEST(MessageQueue, InvalidCallsReturnMinusOne) {
  std::thread([] {
    MSG msg;
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x1234), 0, 0), -1) << "no windows";
    EXPECT_EQ(TranslateMessage(&msg), FALSE);
    EXPECT_EQ(DispatchMessageW(&msg), 0);
  }).join();
}

}  // namespace
