// A RECORD context that sees every device event reaching the server, on a control and a data
// connection of the calling thread's own.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "win32/x11/display.h"  // Xlib.h, which record.h needs first

#include <X11/extensions/record.h>

namespace win32::x11 {

struct DeviceEvent {
  int type;           // KeyPress, KeyRelease, ButtonPress, ButtonRelease or MotionNotify
  unsigned detail;    // keycode or button
  int root_x;
  int root_y;
  unsigned long time; // server time, milliseconds
};

class RecordSession {
 public:
  // Recording when it returns; nullptr when there is no display or no RECORD extension.
  static std::unique_ptr<RecordSession> open();
  ~RecordSession();
  RecordSession(const RecordSession&) = delete;
  RecordSession& operator=(const RecordSession&) = delete;

  // The data and the control connection: ready to read when the server has sent records,
  // or news of input whose records it may still hold back.
  std::array<int, 2> fds() const;

  // Appends what the server has recorded so far; waits for no input, only for the server
  // to answer a few round trips. True when it stopped short: call again soon, although no
  // descriptor may be ready.
  bool read(std::vector<DeviceEvent>& out);

  // The control connection, for queries, and its keyboard mapping, kept current.
  Display* control() const { return control_.get(); }
  const KeycodeMap& keys() const { return keys_; }

 private:
  RecordSession() = default;
  bool start();
  static void on_data(XPointer closure, XRecordInterceptData* data);

  DisplayPtr control_;
  DisplayPtr data_;
  XRecordContext context_ = 0;
  bool enabled_ = false;
  bool started_ = false;
  std::vector<DeviceEvent>* sink_ = nullptr;
  KeycodeMap keys_;
};

}  // namespace win32::x11
