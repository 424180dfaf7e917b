#include "automation/precise_sleep.h"

#include <cmath>
#include <cstdint>

namespace {

// How long before the end the timer wakes the thread; the rest is spun. A little more than
// a typical wake-up delay, so most sleeps end on time at a cost of a few percent of one
// core while a 1 ms interval runs.
constexpr std::int64_t kSpinNs = 75'000;

}  // namespace

#ifdef _WIN32
#include "win32/win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// One timer per thread, closed when the thread ends. Windows before 10 (1803) refuses the
// high-resolution kind; a plain waitable timer is the fallback.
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

std::int64_t now_ns() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  const std::int64_t ticks = c.QuadPart;
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

void coarse_wait(std::int64_t ns) {
  if (ns <= 0) return;
  thread_local ThreadTimer timer;
  LARGE_INTEGER due;
  due.QuadPart = -((ns + 99) / 100);  // 100 ns units; negative: relative to now
  if (timer.handle && SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer.handle, INFINITE);
    return;
  }
  Sleep(static_cast<DWORD>(ns / 1'000'000));  // rounds down: the spin does the rest
}

}  // namespace

#else
#include <cerrno>
#include <ctime>

#include <sys/prctl.h>

namespace {

std::int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void coarse_wait(std::int64_t ns) {
  if (ns <= 0) return;
  // The default slack of 50 us would stretch every wake-up by that much.
  thread_local const bool slack_cut = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  (void)slack_cut;
  const std::int64_t end = now_ns() + ns;
  timespec at{};
  at.tv_sec = static_cast<time_t>(end / 1'000'000'000);
  at.tv_nsec = static_cast<long>(end % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace
#endif

void precise_sleep(double seconds) {
  if (!(seconds > 0)) return;
  if (seconds > 1e9) seconds = 1e9;  // keeps the conversion below defined
  const std::int64_t ns = static_cast<std::int64_t>(std::ceil(seconds * 1e9));
  const std::int64_t end = now_ns() + ns;
  coarse_wait(ns - kSpinNs);
  while (now_ns() < end) {
  }
}
