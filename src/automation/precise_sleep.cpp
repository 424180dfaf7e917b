#include "automation/precise_sleep.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Bounds of the spin before the end: below the minimum no timer on either platform wakes on
// time; above the maximum a loaded machine would have the thread spin most of a 1 ms sleep.
constexpr std::int64_t kMinSpinNs = 20'000;
constexpr std::int64_t kMaxSpinNs = 500'000;

// The wake-up delays met so far, as a running mean and mean deviation (weights 1/8 and 1/4,
// as TCP keeps its round-trip time), one pair per range of sleep lengths: a timer wakes
// later from a long sleep, when the core has gone deeper into idle, than from a short one.
// Shared by the threads of the process, so a new click worker starts with what earlier
// ones learnt; two threads that update at once lose one sample, which does no harm.
struct WakeDelays {
  std::atomic<std::int64_t> mean{60'000};
  std::atomic<std::int64_t> deviation{30'000};
};
constexpr std::size_t kRanges = 10;  // by powers of two from 131 us up: ..., 16.8-33.6 ms, more
WakeDelays wake_delays[kRanges];

WakeDelays& delays_for(std::int64_t ns) {
  const auto range = static_cast<std::size_t>(std::bit_width(static_cast<std::uint64_t>(ns) >> 17));
  return wake_delays[std::min(range, kRanges - 1)];
}

// The usual delay and six deviations more: wake-ups come late in a long tail, and with four
// one sleep in thirty still ended late here; six cost about a tenth more spinning.
std::int64_t spin_before_end(const WakeDelays& d) {
  const std::int64_t spin = d.mean.load(std::memory_order_relaxed) +
                            6 * d.deviation.load(std::memory_order_relaxed);
  return std::clamp(spin, kMinSpinNs, kMaxSpinNs);
}

void learn(WakeDelays& d, std::int64_t delay) {
  // A delay beyond the longest spin (the thread was not scheduled) says nothing more.
  delay = std::clamp<std::int64_t>(delay, 0, kMaxSpinNs);
  std::int64_t mean = d.mean.load(std::memory_order_relaxed);
  std::int64_t deviation = d.deviation.load(std::memory_order_relaxed);
  const std::int64_t error = delay - mean;
  mean += error / 8;
  deviation += (std::abs(error) - deviation) / 4;
  d.mean.store(mean, std::memory_order_relaxed);
  d.deviation.store(deviation, std::memory_order_relaxed);
}

struct Counters {
  std::atomic<std::uint64_t> sleeps{0}, spun_ns{0}, late{0}, late_ns{0};
} counters;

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

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// On a busy machine a thread whose timer has fired waits until the task on its core has
// used up its turn, a millisecond and more, far beyond any spin before the end. The
// shortest slice the kernel takes (0.1 ms) gets it the core at once instead: since Linux
// 6.12 a thread that asks for a shorter slice than the running task's preempts it on
// waking. Nice and policy stay as they are; older kernels ignore the request.
bool ask_for_short_slice() {
  struct {  // the kernel's sched_attr, first version
    std::uint32_t size, policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime, deadline, period;
  } attr{};
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return false;
  if (attr.policy != SCHED_OTHER) return false;  // chosen by someone else: left as it is
  attr.size = sizeof attr;
  attr.runtime = 100'000;
  return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

std::int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void coarse_wait(std::int64_t ns) {
  if (ns <= 0) return;
  // The default slack of 50 us would stretch every wake-up by that much.
  thread_local const bool slack_cut = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  thread_local const bool short_slice = ask_for_short_slice();
  (void)slack_cut;
  (void)short_slice;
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
  const std::int64_t start = now_ns();
  const std::int64_t end = start + ns;
  WakeDelays& delays = delays_for(ns);
  const std::int64_t timed = ns - spin_before_end(delays);
  std::int64_t woke = start;
  if (timed > 0) {
    coarse_wait(timed);
    woke = now_ns();
    learn(delays, woke - (start + timed));
  }
  if (woke > end) {
    counters.late.fetch_add(1, std::memory_order_relaxed);
    counters.late_ns.fetch_add(static_cast<std::uint64_t>(woke - end), std::memory_order_relaxed);
  }
  std::int64_t t = woke;
  while (t < end) t = now_ns();
  counters.sleeps.fetch_add(1, std::memory_order_relaxed);
  counters.spun_ns.fetch_add(static_cast<std::uint64_t>(t - woke), std::memory_order_relaxed);
}

PreciseSleepStats precise_sleep_stats() {
  PreciseSleepStats s;
  s.sleeps = counters.sleeps.load(std::memory_order_relaxed);
  s.spun_ns = counters.spun_ns.load(std::memory_order_relaxed);
  s.late = counters.late.load(std::memory_order_relaxed);
  s.late_ns = counters.late_ns.load(std::memory_order_relaxed);
  return s;
}
