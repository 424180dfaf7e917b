// Whether the pointer has moved, from the raw motion events of XInput 2 on a connection of
// its own, so that knowing it costs no round trip to the server.
#pragma once

#include <memory>
#include <vector>

#include "win32/x11/display.h"

namespace win32::x11 {

// Raw events come from every pointer device, the XTest ones of all clients included, and
// whatever grabs are active; a warp (XWarpPointer, xdotool mousemove) makes none, and
// neither do the server's own moves (a grab's confinement, a smaller screen). Core and XI 2
// motion would show warps only where no window under the pointer takes motion itself, and
// selecting them on the root window takes them from the clients that select core motion
// there: so warps stay unseen.
class PointerWatch {
 public:
  // Watching when it returns; nullptr when no display can be opened or the server lacks
  // XInput 2.
  static std::unique_ptr<PointerWatch> open();
  PointerWatch(const PointerWatch&) = delete;
  PointerWatch& operator=(const PointerWatch&) = delete;

  // Forgets the motion the server has sent so far.
  void clear();

  // True when no motion has come since the last look other than XTest moves to (x, y)
  // itself, which leave a pointer standing at (x, y) where it is. Never blocks.
  bool unmoved_at(int x, int y);

 private:
  PointerWatch() = default;
  bool only_moves_to(int x, int y);
  DisplayPtr display_;
  int opcode_ = 0;
  std::vector<int> xtest_devices_;
};

}  // namespace win32::x11
