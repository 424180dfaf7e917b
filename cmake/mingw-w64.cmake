# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model, so that
# std::thread works). Tests run under wine; Tcl/Tk come from scripts/windows-deps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNOLL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNOLL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNOLL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNOLL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNOLL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(_varnoll_source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(TCLTK_ROOT ${_varnoll_source}/build/win-deps/tcltk CACHE PATH
    "Tcl/Tk 8.6 cross-built for Windows (scripts/windows-deps)")

# CTest (and test discovery at build time) run the test executables under wine, in the
# project's own wine prefix, with the Tcl/Tk DLLs on wine's search path and Tcl's script
# library named, since the build tree has neither beside the executables.
find_program(VARNOLL_WINE NAMES wine wine64 REQUIRED)
if(DEFINED ENV{WINEPREFIX})
  set(VARNOLL_WINEPREFIX $ENV{WINEPREFIX} CACHE PATH "wine prefix for the tests")
else()
  set(VARNOLL_WINEPREFIX ${_varnoll_source}/build/wine CACHE PATH "wine prefix for the tests")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${VARNOLL_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
        WINEPATH=Z:${TCLTK_ROOT}/bin TCL_LIBRARY=Z:${TCLTK_ROOT}/lib/tcl8.6
        ${VARNOLL_WINE})
# Header-only nlohmann-json, staged by scripts/windows-deps away from the host's headers.
set(VARNOLL_JSON_ROOT ${_varnoll_source}/build/win-deps/json)
set(nlohmann_json_DIR ${VARNOLL_JSON_ROOT}/share/cmake/nlohmann_json CACHE PATH "")
# Searches stay inside these prefixes; nothing of the build machine's /usr is found.
list(APPEND CMAKE_FIND_ROOT_PATH ${TCLTK_ROOT} ${VARNOLL_JSON_ROOT})
