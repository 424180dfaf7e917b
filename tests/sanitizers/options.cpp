// Run-time options of the sanitizer builds, linked into every program of such a build. The
// sanitizer run-times call these before main; the environment can still add to them.
#ifndef VARNOLL_SUPPRESSIONS_DIR
#error "VARNOLL_SUPPRESSIONS_DIR names the folder of the suppression files"
#endif

extern "C" {

// Unused ones are harmless: each run-time asks only for its own.
const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __lsan_default_options() {
  return "suppressions=" VARNOLL_SUPPRESSIONS_DIR "/lsan.supp:print_suppressions=0";
}
// halt_on_error: the programs end through _Exit, which skips the report at exit that would
// otherwise turn a race into a failing status.
const char* __tsan_default_options() {
  return "suppressions=" VARNOLL_SUPPRESSIONS_DIR
         "/tsan.supp:halt_on_error=1:second_deadlock_stack=1";
}

}
