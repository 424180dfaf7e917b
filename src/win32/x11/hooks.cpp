// Low-level hooks: recorded device events become the messages and records Windows hands to
// WH_MOUSE_LL and WH_KEYBOARD_LL procedures, on the installing thread, inside its GetMessageW.
//
// Recording is passive: the server has already acted on every event it reports, so no hook
// can delay or swallow input, and what a procedure returns changes nothing.
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "win32/win32.h"
#include "win32/x11/message_queue.h"
#include "win32/x11/record_session.h"

namespace win32::x11 {
namespace {

constexpr unsigned VK_F10 = 0x79, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
                   VK_RMENU = 0xA5;

struct Hook {
  int id;
  HOOKPROC fn;
};

struct ThreadHooks {
  std::vector<std::unique_ptr<Hook>> hooks;
  std::unique_ptr<RecordSession> session;
  std::uint64_t generation = 0;  // counts sessions, so a stale batch is not delivered
  std::vector<DeviceEvent> pending;
  std::bitset<256> held;  // keycodes down, to tell Alt and Ctrl combinations
};

thread_local ThreadHooks this_thread;

bool installed(const ThreadHooks& t, const Hook* hook) {
  return std::any_of(t.hooks.begin(), t.hooks.end(),
                     [&](const auto& h) { return h.get() == hook; });
}

// The newest hook first, as Windows calls them. CallNextHookEx cannot pass an event on, so
// each procedure is called here; one that unhooks another during the call is respected.
void call_hooks(int id, UINT message, LPARAM record) {
  ThreadHooks& t = this_thread;
  std::vector<Hook*> chain;
  for (auto it = t.hooks.rbegin(); it != t.hooks.rend(); ++it)
    if ((*it)->id == id) chain.push_back(it->get());
  for (Hook* hook : chain)
    if (installed(t, hook)) hook->fn(HC_ACTION, message, record);
}

void call_mouse(UINT message, const DeviceEvent& e, SHORT data_word = 0) {
  MSLLHOOKSTRUCT record{};
  record.pt = POINT{e.root_x, e.root_y};
  record.mouseData = static_cast<DWORD>(static_cast<WORD>(data_word)) << 16;
  record.time = static_cast<DWORD>(e.time);
  call_hooks(WH_MOUSE_LL, message, reinterpret_cast<LPARAM>(&record));
}

struct ButtonMessages {
  unsigned button;
  UINT down;
  UINT up;  // 0: the release means nothing (a wheel step)
  SHORT data_word;
};

constexpr ButtonMessages BUTTONS[] = {
    {1, WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
    {2, WM_MBUTTONDOWN, WM_MBUTTONUP, 0},
    {3, WM_RBUTTONDOWN, WM_RBUTTONUP, 0},
    {4, WM_MOUSEWHEEL, 0, WHEEL_DELTA},     // away from the user
    {5, WM_MOUSEWHEEL, 0, -WHEEL_DELTA},
    {6, WM_MOUSEHWHEEL, 0, -WHEEL_DELTA},   // left
    {7, WM_MOUSEHWHEEL, 0, WHEEL_DELTA},
    {8, WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON1},  // back
    {9, WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON2},  // forward
};

void on_button(const DeviceEvent& e) {
  for (const ButtonMessages& b : BUTTONS) {
    if (b.button != e.detail) continue;
    UINT message = e.type == ButtonPress ? b.down : b.up;
    if (message) call_mouse(message, e, b.data_word);
    return;
  }
}

bool held_any(const ThreadHooks& t, unsigned vk_a, unsigned vk_b) {
  for (unsigned code = 0; code < t.held.size(); ++code) {
    if (!t.held[code]) continue;
    unsigned vk = t.session->keys().vk_of(static_cast<KeyCode>(code));
    if (vk == vk_a || vk == vk_b) return true;
  }
  return false;
}

void on_key(ThreadHooks& t, const DeviceEvent& e) {
  bool press = e.type == KeyPress;
  auto code = static_cast<KeyCode>(e.detail);
  if (press) t.held.set(code);
  bool alt = held_any(t, VK_LMENU, VK_RMENU);
  bool ctrl = held_any(t, VK_LCONTROL, VK_RCONTROL);
  if (!press) t.held.reset(code);

  // Keys the table does not know would reach the hooks as a key nobody can send back.
  unsigned vk = t.session->keys().vk_of(code);
  if (!vk) return;
  // Alt combinations and F10 are system keys; with Ctrl held too (AltGr) they are not.
  bool sys = (alt || vk == VK_F10) && !ctrl;
  UINT message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  KBDLLHOOKSTRUCT record{};
  record.vkCode = vk;
  record.scanCode = e.detail >= 8 ? e.detail - 8 : 0;  // X keycodes are kernel codes + 8
  record.flags = (press ? 0 : LLKHF_UP) | (alt ? LLKHF_ALTDOWN : 0);
  record.time = static_cast<DWORD>(e.time);
  call_hooks(WH_KEYBOARD_LL, message, reinterpret_cast<LPARAM>(&record));
}

void deliver(ThreadHooks& t, const DeviceEvent& e) {
  switch (e.type) {
    case MotionNotify: call_mouse(WM_MOUSEMOVE, e); break;
    case ButtonPress:
    case ButtonRelease: on_button(e); break;
    case KeyPress:
    case KeyRelease: on_key(t, e); break;
  }
}

// Keys already down when recording starts, so that an Alt held then still counts.
void load_held(ThreadHooks& t) {
  char keys[32];
  XQueryKeymap(t.session->control(), keys);
  t.held.reset();
  for (unsigned code = 0; code < t.held.size(); ++code)
    if (keys[code / 8] & (1 << (code % 8))) t.held.set(code);
}

bool start_session(ThreadHooks& t) {
  t.session = RecordSession::open();
  if (!t.session) return false;
  ++t.generation;
  t.pending.clear();
  load_held(t);
  return true;
}

}  // namespace

std::array<int, 2> hook_fds() {
  return this_thread.session ? this_thread.session->fds() : std::array<int, 2>{-1, -1};
}

bool deliver_hooks() {
  ThreadHooks& t = this_thread;
  if (!t.session) return false;
  const bool more = t.session->read(t.pending);
  std::vector<DeviceEvent> batch;
  batch.swap(t.pending);
  std::uint64_t generation = t.generation;
  for (const DeviceEvent& e : batch) {
    if (!t.session || t.generation != generation) return false;  // unhooked during the batch
    deliver(t, e);
  }
  return more;
}

}  // namespace win32::x11

using namespace win32::x11;

// Low-level hooks are global on Windows: a thread id other than 0 is refused there too.
HHOOK SetWindowsHookExW(int id_hook, HOOKPROC fn, HINSTANCE, DWORD thread_id) {
  if ((id_hook != WH_MOUSE_LL && id_hook != WH_KEYBOARD_LL) || !fn || thread_id != 0)
    return nullptr;
  if (!ensure_thread_queue()) return nullptr;
  ThreadHooks& t = this_thread;
  if (!t.session && !start_session(t)) return nullptr;
  t.hooks.push_back(std::make_unique<Hook>(Hook{id_hook, fn}));
  return reinterpret_cast<HHOOK>(t.hooks.back().get());
}

// The hooks were all called already (see call_hooks); there is nothing left to pass on to.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
  return 0;
}

// Only the installing thread can remove a hook: its recording lives on that thread's
// connections.
BOOL UnhookWindowsHookEx(HHOOK hook) {
  ThreadHooks& t = this_thread;
  auto it = std::find_if(t.hooks.begin(), t.hooks.end(), [&](const auto& h) {
    return reinterpret_cast<HHOOK>(h.get()) == hook;
  });
  if (it == t.hooks.end()) return FALSE;
  t.hooks.erase(it);
  if (t.hooks.empty()) {
    t.session.reset();
    t.pending.clear();
  }
  return TRUE;
}
