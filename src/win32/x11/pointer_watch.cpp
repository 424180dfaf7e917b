#include "win32/x11/pointer_watch.h"

#include <algorithm>

#include <X11/extensions/XInput2.h>

namespace win32::x11 {
namespace {

// The slave pointers that XTest moves: their raw values are the absolute position asked for.
std::vector<int> xtest_pointers(Display* display) {
  std::vector<int> ids;
  const Atom xtest = XInternAtom(display, "XTEST Device", True);
  if (xtest == None) return ids;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    if (devices[i].use != XISlavePointer) continue;
    int properties = 0;
    Atom* atoms = XIListProperties(display, devices[i].deviceid, &properties);
    if (std::find(atoms, atoms + properties, xtest) != atoms + properties)
      ids.push_back(devices[i].deviceid);
    XFree(atoms);
  }
  XIFreeDeviceInfo(devices);
  return ids;
}

}  // namespace

std::unique_ptr<PointerWatch> PointerWatch::open() {
  int opcode = 0;
  DisplayPtr display = open_raw_watch({XI_RawMotion}, opcode);
  if (!display) return nullptr;
  std::unique_ptr<PointerWatch> watch(new PointerWatch);
  watch->xtest_devices_ = xtest_pointers(display.get());
  hand_over_read_events(display.get());
  watch->display_ = std::move(display);
  watch->opcode_ = opcode;
  return watch;
}

void PointerWatch::clear() { only_moves_to(-1, -1); }

bool PointerWatch::unmoved_at(int x, int y) { return only_moves_to(x, y); }

// Reads every event that has come, so that the next look sees only newer ones.
bool PointerWatch::only_moves_to(int x, int y) {
  bool unmoved = true;
  take_raw_events(display_.get(), opcode_, [&](const XIRawEvent* raw) {
    if (!raw) {  // unreadable: it may have been a move anywhere
      unmoved = false;
      return;
    }
    // A relative XTest move by exactly (x, y) looks the same; it would take an XTest client
    // moving by the very position asked for.
    const bool xtest = std::find(xtest_devices_.begin(), xtest_devices_.end(), raw->sourceid) !=
                       xtest_devices_.end();
    const bool both = raw->valuators.mask_len > 0 && XIMaskIsSet(raw->valuators.mask, 0) &&
                      XIMaskIsSet(raw->valuators.mask, 1);
    if (!xtest || !both || raw->raw_values[0] != x || raw->raw_values[1] != y) unmoved = false;
  });
  return unmoved;
}

}  // namespace win32::x11
