// The one way the program and the X test programs end: at once, without static destructors,
// since detached workers may still be inside their last step and must not find the world
// torn down under them.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define VARNOLL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOLL_LEAK_CHECK 1
#endif
#endif

#ifdef VARNOLL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// Flushes every stream and ends the process with `status`. In a build with LeakSanitizer the
// leak check runs first (_Exit skips the one at exit); a leak ends the process with its
// report and a failing status instead.
[[noreturn]] inline void end_process(int status) {
  std::fflush(nullptr);
#ifdef VARNOLL_LEAK_CHECK
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}
