// The subset of the Win32 API that Varnoll calls, under the SDK's own names.
//
// On Windows this is the real user32/kernel32/shcore. On Linux the same names are served
// by win32/x11/ over X11: XTest for synthetic input, XQueryPointer/XQueryKeymap for state,
// the RECORD extension for the low-level hooks and a per-thread message queue.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using SHORT = std::int16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using HINSTANCE = void*;
using HWND = void*;

struct HHOOK__;
using HHOOK = HHOOK__*;

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct MSLLHOOKSTRUCT {
  POINT pt;
  DWORD mouseData;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

struct KBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

inline constexpr DWORD MOUSEEVENTF_LEFTDOWN = 2;
inline constexpr DWORD MOUSEEVENTF_LEFTUP = 4;
inline constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 8;
inline constexpr DWORD MOUSEEVENTF_RIGHTUP = 16;
inline constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 32;
inline constexpr DWORD MOUSEEVENTF_MIDDLEUP = 64;
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 1;
inline constexpr DWORD KEYEVENTF_KEYUP = 2;
inline constexpr int WH_KEYBOARD_LL = 13;
inline constexpr int WH_MOUSE_LL = 14;
inline constexpr int HC_ACTION = 0;
inline constexpr UINT WM_QUIT = 18;
inline constexpr UINT WM_KEYDOWN = 256;
inline constexpr UINT WM_KEYUP = 257;
inline constexpr UINT WM_SYSKEYDOWN = 260;
inline constexpr UINT WM_SYSKEYUP = 261;
inline constexpr UINT WM_MOUSEMOVE = 512;
inline constexpr UINT WM_LBUTTONDOWN = 513;
inline constexpr UINT WM_LBUTTONUP = 514;
inline constexpr UINT WM_RBUTTONDOWN = 516;
inline constexpr UINT WM_RBUTTONUP = 517;
inline constexpr UINT WM_MBUTTONDOWN = 519;
inline constexpr UINT WM_MBUTTONUP = 520;
inline constexpr UINT WM_MOUSEWHEEL = 522;
inline constexpr UINT WM_XBUTTONDOWN = 523;
inline constexpr UINT WM_XBUTTONUP = 524;
inline constexpr UINT WM_MOUSEHWHEEL = 526;
// What the low-level hooks fill in beyond the fields the program reads.
inline constexpr DWORD LLKHF_ALTDOWN = 0x20;
inline constexpr DWORD LLKHF_UP = 0x80;
inline constexpr SHORT WHEEL_DELTA = 120;
inline constexpr WORD XBUTTON1 = 1;
inline constexpr WORD XBUTTON2 = 2;

// user32: synthetic input and state.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra_info);
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra_info);
SHORT GetAsyncKeyState(int vk);

// user32: low-level hooks, delivered to the installing thread while it waits in GetMessageW.
HHOOK SetWindowsHookExW(int id_hook, HOOKPROC fn, HINSTANCE module, DWORD thread_id);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);

// user32/kernel32: the per-thread message queue.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetCurrentThreadId();
#endif

namespace win32 {
// Declares the process system-DPI-aware: shcore's SetProcessDpiAwareness(1), or user32's
// SetProcessDPIAware only when the former cannot be called at all. Errors are ignored.
// A no-op on X11, where there is no per-process DPI scaling to opt out of.
void set_dpi_awareness();

// The process ends once and cleanly when the display goes away (the server gone, or the
// program's connection killed): the first thread to notice gives back what synthetic input
// borrowed, where the server still serves, and ends the process with status 1; any other
// thread noticing waits for that. For start-up, before any connection is opened. Nothing on
// Windows, where there is no connection to lose.
void end_on_lost_display();

// A window's press or release of the primary button in the terms of the low-level mouse
// hook, which names the physical button, puts the point in physical pixels and stamps the
// event with the time of the input itself.
struct HookView {
  // The physical buttons, of left (1), middle (2) and right (3), that act as the primary
  // button now, as a mask of 1 << button: on X11 from the pointer's button map; on Windows
  // the left one, and with the buttons swapped the right one too, whichever the hook names.
  unsigned buttons;
  // The window's point in the hook's coordinates, and how many pixels that may be off by
  // rounding in either axis (none on X11, or with no scaling).
  POINT pt;
  long slack;
  // How much later than the hook's time stamp the window's may be: none on X11, where both
  // have the server's time of the event; on Windows a window reads the tick count only
  // when it handles the event.
  DWORD lag_ms;
};
// For the point `p`, in this process's screen coordinates, of an event of the window `hwnd`.
HookView hook_view(HWND hwnd, POINT p);

// Gives back what synthetic input borrowed from the desktop, for the end of the process: on
// X11 the spare keycodes lent to keys the layout lacks are released and unbound, which may
// take two seconds after the last such key, and no such key is sent afterwards. Nothing is
// borrowed on Windows.
void end_input();
}  // namespace win32
