#include "win32/windows/dpi.h"

namespace win32 {
namespace dpi {
namespace {

// PROCESS_SYSTEM_DPI_AWARE: one scale for the whole session, which Tk is built for.
constexpr int kSystemAware = 1;

using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDPIAwareFn = BOOL(WINAPI*)();

}  // namespace

Call declare_aware(const wchar_t* shcore_dll) {
  if (HMODULE shcore = LoadLibraryW(shcore_dll)) {
    if (auto fn = lookup<SetProcessDpiAwarenessFn>(shcore, "SetProcessDpiAwareness")) {
      // A failure, E_ACCESSDENIED when the awareness was set already, counts as done.
      fn(kSystemAware);
      return Call::shcore;
    }
    FreeLibrary(shcore);
  }
  // Windows before 8.1. Looked up too, so that a system without it still starts.
  if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
    if (auto fn = lookup<SetProcessDPIAwareFn>(user32, "SetProcessDPIAware")) {
      fn();
      return Call::user32;
    }
  }
  return Call::none;
}

}  // namespace dpi

void set_dpi_awareness() { dpi::declare_aware(L"shcore.dll"); }

}  // namespace win32
