// A window's button event in the low-level mouse hook's terms.
#include <algorithm>
#include <cmath>
#include <utility>

#include "win32/windows/dpi.h"

namespace win32 {
namespace {

using LogicalToPhysicalFn = BOOL(WINAPI*)(HWND, POINT*);

// A system-aware process sees a monitor of another scale in coordinates of its own; the
// low-level hooks see physical pixels. Windows 8.1 and later convert between the two. The
// point converted, and how far the hook's point may be off it.
std::pair<POINT, long> to_physical(HWND hwnd, POINT p) {
  static const auto convert = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? dpi::lookup<LogicalToPhysicalFn>(user32,
                                                     "LogicalToPhysicalPointForPerMonitorDPI")
                  : nullptr;
  }();
  RECT r;
  if (!convert || !GetWindowRect(hwnd, &r) || r.right - r.left < 2 || r.bottom - r.top < 2)
    return {p, 0};
  POINT at = p, first{r.left, r.top}, last{r.right - 1, r.bottom - 1};
  if (!convert(hwnd, &at) || !convert(hwnd, &first) || !convert(hwnd, &last)) return {p, 0};
  // One logical pixel spans `scale` physical ones; the hook's point went into logical
  // coordinates and back, so it may be off by half of that, rounded up.
  const double scale =
      std::max(static_cast<double>(last.x - first.x) / (r.right - 1 - r.left),
               static_cast<double>(last.y - first.y) / (r.bottom - 1 - r.top));
  return {at, scale == 1.0 ? 0 : static_cast<long>(std::ceil(scale / 2))};
}

}  // namespace

// The window's time stamp (Tk's) is the tick count when it handles the event, which with the
// window busy may be long after the input: ten minutes, past any stall a user sits out.
constexpr DWORD WINDOW_LAG_MS = 10 * 60 * 1000;

// With the buttons swapped, the hook may name the physical button or the message the
// window gets; both are taken.
HookView hook_view(HWND hwnd, POINT p) {
  const auto [at, slack] = to_physical(hwnd, p);
  const unsigned buttons = GetSystemMetrics(SM_SWAPBUTTON) ? (1u << 1) | (1u << 3) : 1u << 1;
  return {buttons, at, slack, WINDOW_LAG_MS};
}

}  // namespace win32
