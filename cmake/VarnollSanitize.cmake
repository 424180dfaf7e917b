# Sanitizer and fuzzing builds. Each is meant for a build folder of its own (scripts/test uses
# build-asan, build-tsan and build-fuzz), so that the everyday build in build/ stays fast.
set(VARNOLL_SANITIZE "" CACHE STRING
    "Sanitizers for -fsanitize=, e.g. address,undefined or thread; empty for none")
option(VARNOLL_FUZZ "Build the fuzz targets in fuzz/ (clang, libFuzzer)" OFF)

if(VARNOLL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VARNOLL_FUZZ needs clang (libFuzzer): CC=clang CXX=clang++")
  endif()
  if(NOT VARNOLL_SANITIZE)
    set(VARNOLL_SANITIZE address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VARNOLL_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "VARNOLL_SANITIZE is for the Linux build")
  endif()
  # No recovery: the first report ends the program, so a test can never pass over one.
  add_compile_options(-fsanitize=${VARNOLL_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VARNOLL_SANITIZE})
  # Every program built from here on carries the run-time options and suppressions, so it
  # behaves the same under ctest, started by a test, or by hand.
  add_library(varnoll_sanitizer_options OBJECT
              ${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/options.cpp)
  target_compile_definitions(varnoll_sanitizer_options PRIVATE
    VARNOLL_SUPPRESSIONS_DIR="${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers")
  link_libraries(varnoll_sanitizer_options)
endif()
