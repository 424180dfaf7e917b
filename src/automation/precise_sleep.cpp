#include "automation/precise_sleep.h"

#include <cmath>

#ifdef _WIN32
#include "win32/win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// One timer per thread, closed when the thread ends. Windows before 10 (1803) refuses the
// high-resolution kind; a plain timer still beats Sleep's rounding a little.
struct ThreadTimer {
  HANDLE handle = nullptr;
  ThreadTimer() {
    handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (!handle) handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  ~ThreadTimer() {
    if (handle) CloseHandle(handle);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
};

}  // namespace

void precise_sleep(double seconds) {
  if (!(seconds > 0)) return;
  if (seconds > 1e9) seconds = 1e9;  // keeps the conversions below defined
  thread_local ThreadTimer timer;
  // Due times are in 100 ns units; negative means relative to now.
  const double ticks = std::ceil(seconds * 1e7);
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(ticks < 1 ? 1 : ticks);
  if (timer.handle && SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer.handle, INFINITE);
    return;
  }
  Sleep(static_cast<DWORD>(std::ceil(seconds * 1000.0)));
}

#else
#include <cerrno>
#include <ctime>

#include <sys/prctl.h>

void precise_sleep(double seconds) {
  if (!(seconds > 0)) return;
  if (seconds > 1e9) seconds = 1e9;  // keeps the conversions below defined
  // The default slack of 50 us would stretch every 1 ms slice by up to 5 %.
  thread_local const bool slack_cut = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  (void)slack_cut;
  double whole = 0.0;
  const double frac = std::modf(seconds, &whole);
  timespec left{};
  left.tv_sec = static_cast<time_t>(whole);
  left.tv_nsec = static_cast<long>(frac * 1e9);
  if (left.tv_nsec >= 1'000'000'000L) left.tv_nsec = 999'999'999L;
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}
#endif
