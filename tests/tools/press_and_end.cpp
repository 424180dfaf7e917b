// press_and_end HELD AFTER: presses the virtual key HELD on a thread that then ends, leaving
// it down, ends synthetic input as the program does at its end, presses the virtual key
// AFTER, and exits without static destructors, as the program does.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "win32/win32.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: press_and_end HELD AFTER\n");
    return 2;
  }
  const auto held = static_cast<BYTE>(std::strtoul(argv[1], nullptr, 0));
  const auto after = static_cast<BYTE>(std::strtoul(argv[2], nullptr, 0));
  std::thread([held] { keybd_event(held, 0, 0, 0); }).join();
  win32::end_input();
  keybd_event(after, 0, 0, 0);
  std::fflush(nullptr);
  std::_Exit(0);
}
