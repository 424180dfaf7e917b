// Watches, through RECORD, every device event that reaches the X server: what really arrived,
// whoever sent it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include <X11/extensions/record.h>

namespace testsupport {

struct DeviceRecord {
  int type;          // KeyPress, KeyRelease, ButtonPress, ButtonRelease or MotionNotify
  unsigned detail;   // keycode or button
  int root_x;
  int root_y;
  Time server_time;  // milliseconds
  std::chrono::steady_clock::time_point received;  // when the observer got it
};

class RecordObserver {
 public:
  // Opens its own control and data connections to $DISPLAY and returns once the server
  // records. Aborts when it cannot.
  RecordObserver();
  // Stops recording; what had reached the server before stays readable until then.
  ~RecordObserver();
  RecordObserver(const RecordObserver&) = delete;
  RecordObserver& operator=(const RecordObserver&) = delete;

  std::vector<DeviceRecord> events() const;
  void clear();

  // Waits up to `timeout` until `done` holds for the events so far; false on time-out. Makes
  // the server pass on what it has recorded meanwhile.
  bool wait_until(const std::function<bool(const std::vector<DeviceRecord>&)>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;

  // How many events of the type (and detail, unless 0) have arrived.
  std::size_t count(int type, unsigned detail = 0) const;

 private:
  static void on_data(XPointer closure, XRecordInterceptData* data);
  void run() noexcept;

  Display* control_;
  mutable std::mutex control_lock_;  // the control connection is shared by the waiters
  Display* data_;
  XRecordContext context_;
  int stop_fd_;
  std::thread thread_;

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool started_ = false;
  bool ended_ = false;
  std::vector<DeviceRecord> events_;
};

}  // namespace testsupport
