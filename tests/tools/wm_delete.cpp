// wm_delete WINDOW-ID: asks a top-level window to close, as a window manager's close button
// does (scripts/headless-demo uses it).
#include <cstdio>
#include <cstdlib>

#include "support/program.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wm_delete WINDOW-ID\n");
    return 2;
  }
  testsupport::request_close(std::strtoul(argv[1], nullptr, 0));
  return 0;
}
