#include "support/record_observer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xproto.h>

namespace testsupport {
namespace {

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "record observer: %s failed\n", what);
  std::abort();
}

}  // namespace

RecordObserver::RecordObserver() {
  control_ = XOpenDisplay(nullptr);
  data_ = XOpenDisplay(nullptr);
  if (!control_ || !data_) fatal("XOpenDisplay");
  int major, minor;
  if (!XRecordQueryVersion(control_, &major, &minor)) fatal("XRecordQueryVersion");
  XRecordRange* range = XRecordAllocRange();
  if (!range) fatal("XRecordAllocRange");
  range->device_events.first = KeyPress;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  if (!context_) fatal("XRecordCreateContext");
  XSync(control_, False);
  if (!XRecordEnableContextAsync(data_, context_, &RecordObserver::on_data,
                                 reinterpret_cast<XPointer>(this)))
    fatal("XRecordEnableContextAsync");
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) fatal("eventfd");
  thread_ = std::thread(&RecordObserver::run, this);
  std::unique_lock guard(lock_);
  if (!changed_.wait_for(guard, std::chrono::seconds(5), [&] { return started_; }))
    fatal("the start of recording");
}

RecordObserver::~RecordObserver() {
  std::lock_guard nudging(control_lock_);
  XRecordDisableContext(control_, context_);
  XSync(control_, False);
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(stop_fd_, &one, sizeof one);
  thread_.join();
  XCloseDisplay(data_);
  XRecordFreeContext(control_, context_);
  XCloseDisplay(control_);
  close(stop_fd_);
}

// The data connection belongs to this thread alone while recording.
void RecordObserver::run() noexcept {
  pollfd fds[2] = {{ConnectionNumber(data_), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    XRecordProcessReplies(data_);
    {
      std::lock_guard guard(lock_);
      if (ended_) return;
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) {
      // Disabled by now: take what is left up to the end of the data, then leave.
      XRecordProcessReplies(data_);
      return;
    }
  }
}

void RecordObserver::on_data(XPointer closure, XRecordInterceptData* data) {
  auto* self = reinterpret_cast<RecordObserver*>(closure);
  {
    std::lock_guard guard(self->lock_);
    if (data->category == XRecordStartOfData) {
      self->started_ = true;
    } else if (data->category == XRecordEndOfData) {
      self->ended_ = true;
    } else if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
      const auto* e = reinterpret_cast<const xEvent*>(data->data);
      self->events_.push_back({e->u.u.type & 0x7f, e->u.u.detail, e->u.keyButtonPointer.rootX,
                               e->u.keyButtonPointer.rootY, e->u.keyButtonPointer.time,
                               std::chrono::steady_clock::now()});
    }
  }
  self->changed_.notify_all();
  XRecordFreeData(data);
}

std::vector<DeviceRecord> RecordObserver::events() const {
  std::lock_guard guard(lock_);
  return events_;
}

void RecordObserver::clear() {
  std::lock_guard guard(lock_);
  events_.clear();
}

// The server keeps what it records in a buffer of its own and sends it on only when it
// flushes output to some client, which input sent without a reply (XTest calls, as the
// program sends them) never makes it do; a round trip now and then does, as any client's
// reply would.
bool RecordObserver::wait_until(const std::function<bool(const std::vector<DeviceRecord>&)>& done,
                                std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::unique_lock guard(lock_);
      const auto now = std::chrono::steady_clock::now();
      const auto until = std::min(end, now + std::chrono::milliseconds(5));
      if (changed_.wait_until(guard, until, [&] { return done(events_); })) return true;
      if (until >= end) return false;
    }
    std::lock_guard nudging(control_lock_);
    XSync(control_, False);
  }
}

std::size_t RecordObserver::count(int type, unsigned detail) const {
  std::lock_guard guard(lock_);
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](auto& e) {
    return e.type == type && (detail == 0 || e.detail == detail);
  }));
}

}  // namespace testsupport
