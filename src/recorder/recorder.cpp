// Recording: a thread of its own per recording, with a low-level mouse and keyboard hook
// that turn the desktop's input into macro events while `recording` is set.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/varnoll.h"
#include "recorder/macro_rules.h"

namespace {

double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Windows calls a hook procedure with no context of ours, but always on the thread that
// installed it: each recording thread keeps its object and recording number here.
thread_local Varnoll* hook_app = nullptr;
thread_local std::uint64_t hook_run = 0;

LRESULT mouse_hook(int nCode, WPARAM wParam, LPARAM lParam) {
  if (!hook_app) return CallNextHookEx(nullptr, nCode, wParam, lParam);
  return hook_app->_mouse_proc(nCode, wParam, lParam);
}

LRESULT kb_hook(int nCode, WPARAM wParam, LPARAM lParam) {
  if (!hook_app) return CallNextHookEx(nullptr, nCode, wParam, lParam);
  return hook_app->_kb_proc(nCode, wParam, lParam);
}

// How long start_record waits for the new thread's hooks. Installing them takes
// milliseconds; this bound only keeps the window alive should the system hang there.
constexpr auto HOOK_WAIT = std::chrono::seconds(2);

struct Signal {
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
};

}  // namespace

void Varnoll::toggle_record() {
  if (recording)
    stop_record();
  else
    start_record();
}

void Varnoll::start_record() {
  if (recording || playing || _play_refusing()) return;
  std::vector<MacroEvent> old;
  {
    std::lock_guard hold(macro_events_lock);
    macro_events.swap(old);
    own_clicks.clear();
  }
  old = {};  // freed outside the lock: a long macro takes a while
  _rec_moves = v_rec_moves.get();
  rec_start = monotonic_seconds();
  rec_last_move = 0.0;
  const std::uint64_t run = ++record_run;
  recording = true;
  update_rec_button();
  refresh_macro_status();

  // Waiting for the hooks means a stop, which comes later on this thread, always finds a
  // thread that can take its quit message, and that input from now on is recorded.
  auto hooked = std::make_shared<Signal>();
  try {
    std::thread([this, run, hooked] {
      auto signal = [&] {
        {
          std::lock_guard guard(hooked->lock);
          hooked->done = true;
        }
        hooked->cv.notify_all();
      };
      try {
        _record_thread(run, signal);
      } catch (...) {
      }
      signal();  // also when the thread failed before its hooks
    }).detach();
  } catch (...) {
    // No thread: do not show a recording that cannot record.
    recording = false;
    update_rec_button();
    refresh_macro_status();
    return;
  }
  std::unique_lock guard(hooked->lock);
  hooked->cv.wait_for(guard, HOOK_WAIT, [&] { return hooked->done; });
}

void Varnoll::stop_record() {
  if (!recording) return;
  recording = false;
  // The hooks append nothing from here on (they look at `recording` under the lock), so
  // the input that started or stopped the recording can be told apart now.
  {
    std::lock_guard hold(macro_events_lock);
    drop_half_strokes(macro_events);
  }
  if (const DWORD id = record_thread_id.load()) {
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    record_thread_id = 0;
  }
  update_rec_button();
  refresh_macro_status();
}

void Varnoll::_record_thread(std::uint64_t run, const std::function<void()>& hooked) {
  hook_app = this;
  hook_run = run;
#ifdef _WIN32
  // Windows gives a thread its message queue on the first call that needs one; before
  // that, the quit message of a stop would be lost.
  MSG peek;
  PeekMessageW(&peek, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
#endif
  record_thread_id = GetCurrentThreadId();
  _mouse_cb = &mouse_hook;
  _kb_cb = &kb_hook;
  // The thread removes the hooks it made, not whatever the fields hold by then: a newer
  // recording may have put its own there.
  const HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, _mouse_cb, nullptr, 0);
  h_mouse = mouse;
  const HHOOK kb = SetWindowsHookExW(WH_KEYBOARD_LL, _kb_cb, nullptr, 0);
  h_kb = kb;
  hooked();

  // A stop that came before this thread had a queue could not reach it; a newer recording
  // has a thread of its own. Either way this one has nothing to wait for.
  if (recording && record_run == run) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  auto remove = [](HHOOK own, std::atomic<HHOOK>& field) {
    if (!own) return;
    UnhookWindowsHookEx(own);
    HHOOK expected = own;
    field.compare_exchange_strong(expected, nullptr);
  };
  remove(mouse, h_mouse);
  remove(kb, h_kb);
}

LRESULT Varnoll::_mouse_proc(int nCode, WPARAM wParam, LPARAM lParam) {
  // The run test keeps a thread that is still ending out of a newer recording.
  if (nCode >= 0 && recording && record_run == hook_run) {
    try {
      const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
      const double t = monotonic_seconds() - rec_start;
      if (std::optional<MacroEvent> ev =
              mouse_hook_event(wParam, info->pt, t, _rec_moves, rec_last_move)) {
        if (wParam == WM_MOUSEMOVE) rec_last_move = t;
        const int button = button_number(ev->b);
        const HookButton stamp{ev->a == "down", button, static_cast<std::uint32_t>(info->time),
                               static_cast<long>(info->pt.x), static_cast<long>(info->pt.y)};
        std::lock_guard hold(macro_events_lock);
        // A stop may have come since the test above; it has had its last look at the list.
        if (recording && record_run == hook_run &&
            (!button || own_clicks.hook_records(stamp, t)))
          macro_events.push_back(std::move(*ev));
      }
    } catch (...) {
      // An event that cannot be stored is left out; the input itself goes on regardless.
    }
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT Varnoll::_kb_proc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode >= 0 && recording && record_run == hook_run) {
    try {
      const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
      const std::array<int, 3> hotkeys{_hotkey_vk, _hotkey_rec_vk, _hotkey_play_vk};
      const double t = monotonic_seconds() - rec_start;
      if (std::optional<MacroEvent> ev = key_hook_event(wParam, info->vkCode, t, hotkeys)) {
        std::lock_guard hold(macro_events_lock);
        if (recording && record_run == hook_run) macro_events.push_back(std::move(*ev));
      }
    } catch (...) {
    }
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void Varnoll::_own_click(const WindowButton& stamp) {
  // Outside a recording there is nothing to keep out; a starting click is over before the
  // recording begins.
  if (!recording) return;
  std::lock_guard hold(macro_events_lock);
  const std::optional<OwnClicks::Recorded> seen = own_clicks.window_saw(stamp);
  if (!seen) return;
  // Recorded a moment ago: it stands at or near the end.
  const HookButton& e = seen->event;
  const char* b = button_name(e.button);
  const char* a = e.press ? "down" : "up";
  for (auto it = macro_events.rbegin(); it != macro_events.rend(); ++it) {
    if (it->kind == 'm' && it->b == b && it->a == a && it->t == seen->t && it->x == e.x &&
        it->y == e.y) {
      macro_events.erase(std::next(it).base());
      return;
    }
  }
}
