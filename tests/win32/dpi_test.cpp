// The DPI declaration exists only on Windows (under wine in the cross build). CTest runs
// every case in a process of its own, since an awareness once set stays for the process;
// each case holds in one shared process as well.
#ifdef _WIN32
#include <gtest/gtest.h>

#include "win32/windows/dpi.h"

namespace {

using win32::dpi::Call;

template <typename Fn>
Fn shcore_function(const char* name) {
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  EXPECT_NE(shcore, nullptr);
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(shcore, name)));
}

// PROCESS_DPI_AWARENESS of this process: 0 unaware, 1 system-aware, 2 per-monitor. Wine
// starts every process per-monitor-aware; Windows starts a program without a manifest
// unaware.
int process_awareness() {
  auto get = shcore_function<HRESULT(WINAPI*)(HANDLE, int*)>("GetProcessDpiAwareness");
  int value = -1;
  EXPECT_EQ(get(nullptr, &value), S_OK);
  return value;
}

TEST(DpiAwareness, StartUpLeavesTheProcessAware) {
  win32::set_dpi_awareness();
  EXPECT_GE(process_awareness(), 1);
  EXPECT_TRUE(IsProcessDPIAware());
}

TEST(DpiAwareness, AFailingShcoreCallCountsAsDoneAndDoesNotFallBack) {
  EXPECT_EQ(win32::dpi::declare_aware(L"shcore.dll"), Call::shcore);
  // Now set: shcore refuses a second declaration, and that refusal is not a reason to try
  // user32.
  auto set = shcore_function<HRESULT(WINAPI*)(int)>("SetProcessDpiAwareness");
  EXPECT_NE(set(1), S_OK);
  EXPECT_EQ(win32::dpi::declare_aware(L"shcore.dll"), Call::shcore);
  EXPECT_GE(process_awareness(), 1);
}

TEST(DpiAwareness, WithoutShcoreOrItsFunctionUser32Declares) {
  // A DLL that is not there, and one that is there but has no SetProcessDpiAwareness.
  for (const wchar_t* dll : {L"varnoll-no-such-shcore.dll", L"kernel32.dll"}) {
    EXPECT_EQ(win32::dpi::declare_aware(dll), Call::user32);
    EXPECT_TRUE(IsProcessDPIAware());
  }
}

}  // namespace
#endif
