// Thread message queues: an eventfd and a deque per thread, found by thread id.
#include "win32/x11/message_queue.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "win32/win32.h"

namespace win32::x11 {
namespace {

// Windows refuses posts to a queue that holds this many.
constexpr std::size_t MAX_POSTED = 10000;

struct Queue {
  explicit Queue(int fd) : wake(fd) {}
  ~Queue() { close(wake); }
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  const int wake;  // eventfd, readable while something may have been posted
  std::mutex lock;
  std::deque<MSG> messages;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
};

// Never destroyed: threads left running at exit may still post.
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

std::shared_ptr<Queue> find_queue(DWORD thread_id) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.queues.find(thread_id);
  return it == r.queues.end() ? nullptr : it->second;
}

// Registers the thread's queue on first use and removes it when the thread ends, so that
// posts to an ended thread fail.
class OwnQueue {
 public:
  Queue* get() {
    if (!queue_) make();
    return queue_.get();
  }
  ~OwnQueue() {
    if (!queue_) return;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.queues.find(id_);
    if (it != r.queues.end() && it->second == queue_) r.queues.erase(it);
  }

 private:
  void make() {
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return;
    queue_ = std::make_shared<Queue>(fd);
    id_ = GetCurrentThreadId();
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.queues[id_] = queue_;
  }

  std::shared_ptr<Queue> queue_;
  DWORD id_ = 0;
};

thread_local OwnQueue own_queue;

DWORD tick_count() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool passes(UINT message, UINT filter_min, UINT filter_max) {
  // WM_QUIT passes every filter, as on Windows.
  if (message == WM_QUIT || (filter_min == 0 && filter_max == 0)) return true;
  return message >= filter_min && message <= filter_max;
}

bool take(Queue& queue, UINT filter_min, UINT filter_max, MSG& out) {
  std::lock_guard guard(queue.lock);
  for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
    if (!passes(it->message, filter_min, filter_max)) continue;
    out = *it;
    queue.messages.erase(it);
    return true;
  }
  return false;
}

void clear_wake(int fd) {
  std::uint64_t count;
  while (::read(fd, &count, sizeof count) > 0) {
  }
}

// Sleeps until something is posted or recorded, unless `look_again`; false when waiting
// itself failed.
bool wait(int wake, std::array<int, 2> hooks, bool look_again) {
  pollfd fds[3] = {{wake, POLLIN, 0}, {hooks[0], POLLIN, 0}, {hooks[1], POLLIN, 0}};
  int n = poll(fds, hooks[0] >= 0 ? 3 : 1, look_again ? 0 : -1);
  return n >= 0 || errno == EINTR;
}

}  // namespace

bool ensure_thread_queue() {
  return own_queue.get() != nullptr;
}

}  // namespace win32::x11

using namespace win32::x11;

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  // Thread messages are all there is: no window has a queue of its own.
  if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1))) return -1;
  Queue* queue = own_queue.get();
  if (!queue) return -1;
  for (;;) {
    clear_wake(queue->wake);
    // Input that happened before a message was posted reaches the hooks first, as on
    // Windows, where hook calls come before posted messages; a procedure may post, too.
    const bool more = deliver_hooks();
    if (take(*queue, filter_min, filter_max, *msg)) {
      msg->pt = POINT{0, 0};
      GetCursorPos(&msg->pt);
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    if (!wait(queue->wake, hook_fds(), more)) return -1;
  }
}

// Thread messages have no window to translate for or dispatch to.
BOOL TranslateMessage(const MSG*) {
  return FALSE;
}

LRESULT DispatchMessageW(const MSG*) {
  return 0;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> queue = find_queue(thread_id);
  if (!queue) return FALSE;
  {
    std::lock_guard guard(queue->lock);
    if (queue->messages.size() >= MAX_POSTED) return FALSE;
    queue->messages.push_back(MSG{nullptr, message, wParam, lParam, tick_count(), POINT{0, 0}});
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(queue->wake, &one, sizeof one);  // cannot overflow
  return TRUE;
}

DWORD GetCurrentThreadId() {
  return static_cast<DWORD>(gettid());
}
