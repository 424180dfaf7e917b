# Provides the imported target varnoll::tcltk (Tcl and Tk 8.6, headers and libraries).
# On Linux it comes from pkg-config (Debian's tcl-dev and tk-dev); for the Windows cross
# build the toolchain points TCLTK_ROOT at the cross-built Tcl/Tk.
if(WIN32)
  if(NOT TCLTK_ROOT)
    message(FATAL_ERROR "TCLTK_ROOT must name the cross-built Tcl/Tk (see scripts/windows)")
  endif()
  find_path(TCL_INCLUDE_DIR tcl.h PATHS ${TCLTK_ROOT}/include NO_DEFAULT_PATH REQUIRED)
  find_library(TCL_LIB NAMES tcl86 tcl86t PATHS ${TCLTK_ROOT}/lib NO_DEFAULT_PATH REQUIRED)
  find_library(TK_LIB NAMES tk86 tk86t PATHS ${TCLTK_ROOT}/lib NO_DEFAULT_PATH REQUIRED)
  add_library(varnoll::tcltk INTERFACE IMPORTED)
  target_include_directories(varnoll::tcltk INTERFACE ${TCL_INCLUDE_DIR})
  target_link_libraries(varnoll::tcltk INTERFACE ${TK_LIB} ${TCL_LIB})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TCLTK REQUIRED IMPORTED_TARGET tcl tk)
  add_library(varnoll::tcltk ALIAS PkgConfig::TCLTK)
endif()
